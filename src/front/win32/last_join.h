// The Windows window's "Last Join" dialog and its Play: what the last drop
// became (the output, each input in the order it was joined, what was left
// out and why), with buttons to play the output and to show it in Explorer;
// and opening the output with the program Windows has set for its type, never
// with Zarvik, which would join it again instead of playing it.
#pragma once

#include <windows.h>

#include <string>

#include "front/join_outcome.h"

namespace zarvik {

// Whether the output of `outcome` is still where it was made.
bool output_there(const JoinOutcome& outcome);

// Opens the output with the program set for its type; otherwise returns the
// words that say why not (empty when it was opened).
std::string play_output(HWND owner, const JoinOutcome& outcome);

// Selects the output in Explorer.
void show_in_explorer(HWND owner, const std::string& path);

// Shows the "Last Join" dialog beside `window` on a thread of its own, so
// that the window goes on taking drops while it is read.
void show_last_join_aside(HWND window, const JoinOutcome& outcome);

}  // namespace zarvik
