// Opens the output with the desktop's own program for files of its type, as a
// double-click in the file manager would (xdg-open, which goes through the
// desktop portal where the desktop has one), but never with Zarvik: offered
// for MPEG video under "Open With", Zarvik may be the program set for it, and
// would join the output into another instead of playing it.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "front/join_outcome.h"

namespace zarvik {

// Returns at once. `refused` gets the words for the user when nothing was
// opened: the output is gone, no program is set for its type, or the one
// set is Zarvik.
void play_output(const JoinOutcome& outcome, std::function<void(const std::string&)> refused);

}  // namespace zarvik
