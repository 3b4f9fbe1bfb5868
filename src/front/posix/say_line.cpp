#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "front/say.h"

namespace zarvik {

void say(std::string_view line) {
    // Whatever stdio holds for standard error goes first, so lines keep their order.
    std::fflush(stderr);
    iovec parts[] = {{const_cast<char*>("zarvik: "), 8},
                     {const_cast<char*>(line.data()), line.size()},
                     {const_cast<char*>("\n"), 1}};
    iovec* part = parts;
    int left = 3;
    while (left > 0) {
        const ssize_t put = writev(STDERR_FILENO, part, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;  // nowhere left to say that it could not be said
        auto done = static_cast<std::size_t>(put);
        for (; left > 0 && done >= part->iov_len; ++part, --left) done -= part->iov_len;
        if (left > 0) {  // a part written in part: its rest
            part->iov_base = static_cast<char*>(part->iov_base) + done;
            part->iov_len -= done;
        }
    }
}

}  // namespace zarvik
