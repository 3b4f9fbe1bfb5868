// Where a Windows run's messages go. The program is a window program, which
// gets no console of its own: a join started from cmd or PowerShell prints its
// lines on the console it was started from.
#pragma once

namespace zarvik {

// Keeps standard output and error where the parent put them (a file, a pipe);
// where it put nothing, attaches them to the parent's console, if it has one,
// and has that console show UTF-8 until the program ends.
void use_parent_console();

// Whether standard error is a console a user watches (not a file or a pipe).
bool error_stream_is_console();

}  // namespace zarvik
