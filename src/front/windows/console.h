// Where a Windows run's messages go. zarvik.exe is a window program, which
// gets no console of its own: a join started from cmd or PowerShell prints its
// lines on the console it was started from.
#pragma once

namespace zarvik {

// Keeps standard output and error where the parent put them (a file, a pipe,
// the console that zarvik.com, the console companion, runs in); where it put
// nothing, attaches them to the parent's console, if it has one. False when
// the messages have nowhere to go: Send To, a drop on the program's icon, a
// shortcut.
bool use_parent_console();

// Whether standard error is a console a user watches (not a file or a pipe).
bool error_stream_is_console();

// Lets go of a console that no other program shares: zarvik.com started from
// Explorer rather than from a prompt gets one of its own, which would stay
// open behind the drop window for nothing.
void leave_own_console();

}  // namespace zarvik
