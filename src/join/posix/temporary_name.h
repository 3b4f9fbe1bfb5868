// The names under which outputs stand in their folder before they get their
// final name: ".zarvik-XXXXXX.part". A run that dies leaves one behind, and a
// later run clears it away by its name.
#pragma once

#include <string>
#include <string_view>

namespace zarvik {

// A new name with a random part, for O_EXCL or a link that must not exist.
std::string new_temporary_name();

// Whether `file_name` (no folder) is such a name.
bool is_temporary_name(std::string_view file_name);

}  // namespace zarvik
