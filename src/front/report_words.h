// Parts of a join's report that every front end (the command line, the Qt
// window, the Windows window) says in the same words.
#pragma once

#include <string>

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

}  // namespace zarvik
