// The words that differ from one platform to the other: each platform's own
// stand in posix/platform_words.cpp and windows/platform_words.cpp.
#pragma once

namespace zarvik {

// Where a finished output that lost its name goes, as the platform calls it.
extern const char* const kTrashName;

}  // namespace zarvik
