#include "join/input_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "join/clip_format.h"
#include "join/posix/temporary_name.h"

namespace zarvik {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Not a regular file: a folder is said as one; a FIFO, device or socket as
// what it is not.
void refuse(const struct stat& info, InputReport& report) {
    report.status = InputStatus::NotRegularFile;
    report.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
}

}  // namespace

InputFile::InputFile(const std::string& path, InputReport& report) {
    // What the path names is looked at before anything is opened: opening a
    // FIFO lets a writer waiting on it go on (and closing it at once leaves
    // that writer with a broken pipe), and opening a device can do anything.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        report.status = InputStatus::CannotOpen;
        report.error = errno;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(info, report);
        return;
    }
    // O_NONBLOCK in case the path was swapped for a FIFO meanwhile: the open
    // then returns at once instead of waiting for a writer, and the look at
    // the open file below refuses it.
    file_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file_ < 0 || fstat(file_, &info) != 0) {
        report.status = InputStatus::CannotOpen;
        report.error = errno;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(info, report);
        return;
    }
    // A file that states no size is read to its end, and may be a kernel file
    // that waits for data to come (/proc/kmsg): O_NONBLOCK stays, so that it
    // answers "try again" rather than hang the join. On other regular files
    // it changes nothing for read(), all that a small input gets, so it stays
    // there too (20,000 small files: 20,000 calls saved). A larger one goes
    // through the kernel's copy calls and is cleared first: one call beside a
    // copy of more than 64 KiB. O_NONBLOCK is the only flag F_SETFL sets
    // here, so setting none clears it without reading the flags first.
    if (static_cast<std::uint64_t>(info.st_size) > kReadWholeLimit) fcntl(file_, F_SETFL, 0);
    // A file read whole with one read is brought in whatever the read-ahead,
    // so advising it is a system call for nothing (20,000 small files: 20,000).
    if (static_cast<std::uint64_t>(info.st_size) > kReadWholeLimit)
        posix_fadvise(file_, 0, 0, POSIX_FADV_SEQUENTIAL);
    // A temporary of a dead run, named to salvage it: other runs clearing
    // temporaries away leave alone one that is locked.
    const std::string_view file_name = std::string_view(path).substr(path.rfind('/') + 1);
    if (is_temporary_name(file_name)) flock(file_, LOCK_SH | LOCK_NB);

    report.size = static_cast<std::uint64_t>(info.st_size);
    opened_size_ = report.size;
    opened_modified_ = nanoseconds(info.st_mtim);
    opened_changed_ = nanoseconds(info.st_ctim);
    open_ = true;
}

ClipFormat InputFile::format_from_head() const {
    unsigned char head[kClipFormatHeadSize];
    const ssize_t got = pread(file_, head, sizeof head, 0);
    return got > 0 ? clip_format_of(std::span(head, static_cast<std::size_t>(got))) : ClipFormat::Other;
}

InputFile::~InputFile() {
    if (file_ >= 0) close(file_);
}

bool InputFile::changed_since_opened() const {
    struct stat info {};
    if (fstat(file_, &info) != 0) return true;
    return static_cast<std::uint64_t>(info.st_size) != opened_size_ || nanoseconds(info.st_mtim) != opened_modified_ ||
           nanoseconds(info.st_ctim) != opened_changed_;
}

}  // namespace zarvik
