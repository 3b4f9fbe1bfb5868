#include <cstdio>

#include "front/say.h"

namespace zarvik {

// Through stdio, which writes UTF-8 to a file or a pipe as it is, and to a
// console whose code page use_parent_console() made UTF-8.
void say(std::string_view line) {
    std::fputs("zarvik: ", stderr);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace zarvik
