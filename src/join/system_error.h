// The platform's error codes in words. The engine's reports carry the code the
// platform gave (errno on POSIX, GetLastError() on Windows); the words are the
// platform's own, so a message reads the way the system's other tools say it.
#pragma once

#include <string>

namespace zarvik {

std::string system_error_text(int code);

// Whether the code says that writing was not allowed: no permission, or a
// read-only place.
bool is_not_allowed(int code);

}  // namespace zarvik
