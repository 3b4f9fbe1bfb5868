#include "front/list_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zarvik {
namespace {

int descriptor(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

}  // namespace

ListSource::ListSource(const std::string& name) {
    int fd = STDIN_FILENO;
    if (name != "-") {
        fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        owned_ = true;
    }
    handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
    // A folder opens for reading on Linux; its read would say EISDIR, but
    // said here it names the list, not a read that went wrong part-way.
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) error_ = EISDIR;
}

ListSource::~ListSource() {
    if (owned_) close(descriptor(handle_));
}

std::size_t ListSource::read(char* buffer, std::size_t size) {
    if (error_ != 0) return 0;
    // Not tried again on EINTR: the only signals caught are the ones that
    // stop a run (Ctrl+C while a list is typed on the terminal).
    const ssize_t got = ::read(descriptor(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    error_ = errno;
    return 0;
}

}  // namespace zarvik
