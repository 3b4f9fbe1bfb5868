// The words that differ from one platform to the other: each platform's own
// stand in posix/platform_words.cpp and windows/platform_words.cpp.
#pragma once

#include <string>

namespace zarvik {

// Where a finished output that lost its name goes, as the platform calls it.
extern const char* const kTrashName;

// Windows only: why a shell shortcut given to be joined was left out, for
// "SHORTCUT: REASON".
std::string shortcut_to_missing_file(const std::string& target);
std::string shortcut_to_no_file();
std::string shortcut_chain_too_long();

}  // namespace zarvik
