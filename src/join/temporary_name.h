// The names under which outputs stand in their folder before they get their
// final name: ".zarvik-XXXXXX.part". A run that dies leaves one behind, and a
// later run finds it by its name. One maker for every platform, so that a
// leftover is told by the same rule everywhere.
#pragma once

#include <string>
#include <string_view>

namespace zarvik {

// A new name with a random part, for a create or a link that must not find
// one already there.
std::string new_temporary_name();

// Whether `file_name` (no folder) is such a name.
bool is_temporary_name(std::string_view file_name);

}  // namespace zarvik
