// The outcome of a command-line join in words for a desktop notification, for
// a run started without a terminal (a file manager's "Open With"): the same
// words the drop window shows for a drop, where an earlier output of the same
// name went included. Plain text; the notification escapes it where the
// server reads markup.
#pragma once

#include <string>

#include "join/join_engine.h"

namespace zarvik {

struct NotificationText {
    std::string summary;  // one short line: the notification's title
    // What became of the output, then the first few inputs not joined and
    // why ("and 294 more"), then the first few that warn: a few lines, and a
    // few kilobytes at most, however many inputs failed.
    std::string body;
    bool output_made = false;
    bool failed = false;  // something named was not joined, or no output was made
};

NotificationText notification_text(const JoinReport& report);

}  // namespace zarvik
