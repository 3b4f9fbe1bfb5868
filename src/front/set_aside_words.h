// Where a finished output went that does not stand under the output's name,
// in the words every front end uses: the command line, the Qt window and the
// Windows window.
#pragma once

#include <string>

#include "join/join_engine.h"

namespace zarvik {

// "the earlier mpg-0443.mpg is in the Trash", and the like; "" when every
// finished output stands where it was made to.
std::string set_aside_sentence(const JoinReport& report);

}  // namespace zarvik
