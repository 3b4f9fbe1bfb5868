#include "join/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "join/clip_format.h"

namespace zarvik {
namespace {

// The smallest page Linux uses.
constexpr off_t kOnePage = 4096;

// Fills in the input's size; on failure fills in the status.
bool open_input(int fd, InputReport& report) {
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        report.status = InputStatus::CannotOpen;
        report.error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        report.status = InputStatus::NotRegularFile;
        report.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        return false;
    }
    // O_NONBLOCK is the only flag it was opened with that F_SETFL sets, so
    // setting none clears it and leaves the rest: the same as reading the
    // flags first, one system call a file fewer (20,000 files: 20,000 calls).
    fcntl(fd, F_SETFL, 0);
    // A file of one page at most is read in one go whatever the read-ahead,
    // so advising it is a system call for nothing (20,000 small files: 20,000).
    if (info.st_size > kOnePage) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    report.size = static_cast<std::uint64_t>(info.st_size);
    // The head is read where it lies: the copy still starts at offset 0.
    unsigned char head[kClipFormatHeadSize];
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (got > 0) report.format = clip_format_of(std::span(head, static_cast<std::size_t>(got)));
    return true;
}

}  // namespace

InputFile::InputFile(const std::string& path, InputReport& report) {
    // O_NONBLOCK so that opening a FIFO with no writer returns at once
    // instead of hanging the join; it is cleared again for regular files.
    file_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    open_ = open_input(file_, report);
}

InputFile::~InputFile() {
    if (file_ >= 0) close(file_);
}

}  // namespace zarvik
