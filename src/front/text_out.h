// The one way text leaves the program for a reader: UTF-8 inside, and out as
// the place it goes to shows it. A Windows console takes its own wide
// characters (UTF-8 bytes there come out as another code page's letters); a
// pipe, a file and every POSIX terminal take the UTF-8 bytes as they are.
#pragma once

#include <cstdio>
#include <string_view>

namespace zarvik {

// Writes `text` (UTF-8) to `stream` and flushes it.
void put_text(std::FILE* stream, std::string_view text);

}  // namespace zarvik
