// The platform's error codes in words. The engine's reports carry the code the
// platform gave (errno on POSIX, GetLastError() on Windows); the words are the
// platform's own, so a message reads the way the system's other tools say it.
#pragma once

#include <string>

namespace zarvik {

std::string system_error_text(int code);

// Whether a write failed for want of room on the output's disk (or the
// user's quota there). The system's own words, next to an input's name, read
// as that input's fault ("/clips/r4.mpg: No space left on device"), so the
// outcome names the output's disk instead.
bool says_output_disk_full(int code);
// Whether the code says that writing was not allowed: no permission, or a
// read-only place.
bool is_not_allowed(int code);
// The platform's code for "out of memory" (ENOMEM, ERROR_NOT_ENOUGH_MEMORY).
int out_of_memory_code();

}  // namespace zarvik
