// The outcome of a command-line join in words for a desktop notification, for
// a run started without a terminal (a file manager's "Open With"): what was
// joined into which file, what was not and why, what became of an earlier
// output. Plain text; the notification escapes it where the server reads markup.
#pragma once

#include <cstdint>
#include <string>

#include "join/join_engine.h"

namespace zarvik {

struct NotificationText {
    std::string summary;  // one short line: the notification's title
    std::string body;     // a few lines
    bool output_made = false;
    bool failed = false;  // something named was not joined, or no output was made
};

// `replaced_earlier`: an output of the same name was there before the join.
NotificationText notification_text(const JoinReport& report, bool replaced_earlier);

// "12.3 MB", "999 bytes": decimal units, as file managers show sizes.
std::string decimal_size_in_words(std::uint64_t bytes);

// The label of the notification's button that shows the output in its folder.
inline constexpr const char* kShowInFolderLabel = "Show in Folder";

}  // namespace zarvik
