// The outcome of a command-line run shown as a desktop notification, for a
// run that has no terminal to write to (started by a file manager's "Open
// With"). A process of its own, the notifier, talks to the session bus: it
// shows the notification and waits for a click on "Show in Folder", long after
// the run has ended, holding none of the run's streams, and nothing on the
// program's file system (it runs from a copy of the program in memory).
#pragma once

#include <string>

#include "front/notification_text.h"

namespace zarvik {

// Whether the run has nobody reading its standard error in a terminal but has
// a desktop session to tell: standard error is not a terminal, the process has
// no controlling terminal, and a session bus is named.
bool notification_wanted();

// Starts the notifier with `text`; `output_path` is shown in its folder when
// the user asks for it. Waits for the notification to be shown, at most about
// a second in all, and returns false, having said why on standard error, when
// it was not.
bool show_notification(const NotificationText& text, const std::string& output_path);

// The notifier's argv[0]: a start under this name runs the notifier, never a
// join (see run_notifier()).
inline constexpr const char* kNotifierName = "zarvik-notifier";
// What the notifier says, alone, once the notification is shown.
inline constexpr const char* kNotificationShown = "shown";

// The notifier, started by show_notification(): shows the notification, says
// "shown" or why not on standard output and closes it, then waits for the
// user's answer. Returns the exit status.
int run_notifier(int argc, char** argv);

}  // namespace zarvik
