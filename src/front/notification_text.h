// The outcome of a command-line join in words for a desktop notification, for
// a run started without a terminal (a file manager's "Open With"): the same
// words the drop window shows for a drop, and whether an earlier output of the
// same name was replaced. Plain text; the notification escapes it where the
// server reads markup.
#pragma once

#include <string>

#include "join/join_engine.h"

namespace zarvik {

struct NotificationText {
    std::string summary;  // one short line: the notification's title
    std::string body;     // what was not joined and why, then what became of the output
    bool output_made = false;
    bool failed = false;  // something named was not joined, or no output was made
};

// `replaced_earlier`: an output of the same name was there before the join.
NotificationText notification_text(const JoinReport& report, bool replaced_earlier);

}  // namespace zarvik
