// The outcome of a command-line run shown as a desktop notification, for a
// run that has no terminal to write to (started by a file manager's "Open
// With"). The session bus is reached through libsystemd's sd-bus, loaded only
// when a notification is due, so that other runs load nothing more.
#pragma once

#include "front/notification_text.h"

namespace zarvik {

// Whether the run has nobody reading its standard error in a terminal but has
// a desktop session to tell: standard error is not a terminal, the process has
// no controlling terminal, and a session bus is named.
bool notification_wanted();

// Shows `text`; `output_path` is shown in its folder when the user asks for it
// (where the server offers buttons, a process of its own waits for the
// answer, so that this run ends at once). Returns false, having said why on
// standard error, when no notification could be shown.
bool show_notification(const NotificationText& text, const std::string& output_path);

}  // namespace zarvik
