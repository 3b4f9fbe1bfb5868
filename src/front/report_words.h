// Parts of a join's report that every front end (the command line, the Qt
// window, the Windows window) says in the same words.
#pragma once

#include <string>

#include <vector>

#include "front/path_list.h"
#include "join/join_engine.h"

namespace zarvik {

// Where a finished output went that does not stand under the output's name:
// "the earlier mpg-0443.mpg is in the Trash", and the like; "" when every
// finished output stands where it was made to.
std::string set_aside_sentence(const JoinReport& report);

// Why `input` was not joined, for "PATH: REASON": its reason, or, where the
// output's disk was full and the system's words would read as the input's
// fault, that, naming the output.
std::string not_joined_reason(const JoinReport& report, const InputReport& input);

// Why the list of paths `list` (as named; "-" is standard input) was not
// used: "LIST: REASON".
std::string bad_list_text(const std::string& list, const PathListRead& read);

// Lists that named no path, and no path besides them: "nothing to join; ...".
std::string empty_lists_text(const std::vector<std::string>& lists);

}  // namespace zarvik
