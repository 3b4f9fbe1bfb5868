// The names under which outputs stand in their folder before they get their
// final name: ".zarvik-XXXXXX.part" while a join is written into it,
// ".zarvik-XXXXXX.mpg" once it holds a whole finished join (complete and on
// the disk, on its way to its name, or an earlier output stepping aside). A
// run that dies leaves one behind, and a later run finds it by its name and
// knows from it whether it is worth keeping as a join. One maker for every platform, so that a
// leftover is told by the same rule everywhere.
#pragma once

#include <string>
#include <string_view>

namespace zarvik {

enum class TemporaryHolds { PartOfAJoin, WholeJoin };

// A new name with a random part, for a create or a link that must not find
// one already there.
std::string new_temporary_name(TemporaryHolds holds = TemporaryHolds::PartOfAJoin);

// Whether `file_name` (no folder) is such a name, of either kind.
bool is_temporary_name(std::string_view file_name);
// Whether it is the name of one that holds a whole finished join.
bool holds_whole_join(std::string_view file_name);

}  // namespace zarvik
