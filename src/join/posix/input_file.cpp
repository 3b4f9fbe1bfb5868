#include "join/input_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "join/temporary_name.h"

namespace zarvik {
namespace {

// Not in every kernel's headers.
constexpr unsigned long kConfigfsMagic = 0x62656570;

// The smallest page Linux uses.
constexpr off_t kOnePage = 4096;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// File systems whose files make their content when read, and state a size
// that says nothing about it (0, or a page): /proc/version states 0 and holds
// a line, a sysfs attribute states a page and holds a few bytes.
bool states_no_true_size(int fd) {
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case kConfigfsMagic:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    // What the path names is looked at before anything is opened: opening a
    // FIFO lets a writer waiting on it go on (and closing it at once leaves
    // that writer with a broken pipe), and opening a device can do anything.
    // Checked once on the name and again on what was opened: a folder,
    // FIFO, device or socket is never read (a folder has a reason of its own).
    const auto not_regular = [this](const struct stat& found) {
        if (S_ISREG(found.st_mode)) return false;
        failure_ = OpenFailure::NotRegularFile;
        error_ = S_ISDIR(found.st_mode) ? EISDIR : 0;
        return true;
    };
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error_ = errno;
        return;
    }
    if (not_regular(info)) return;
    // O_NONBLOCK in case the path was swapped for a FIFO meanwhile: the open
    // then returns at once instead of waiting for a writer, and the look at
    // the open file below refuses it.
    file_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file_ < 0 || fstat(file_, &info) != 0) {
        error_ = errno;
        return;
    }
    if (not_regular(info)) return;
    // Only a file that states nothing or a page can be a kernel's file, so
    // only those cost the question to the file system (20,000 clips: no
    // extra call). A 0-byte clip that a recorder has only just started is
    // not one: it joins as the nothing it was.
    reads_to_its_end_ = (info.st_size == 0 || info.st_size == kOnePage) && states_no_true_size(file_);
    // A kernel file read to its end may wait for data to come (/proc/kmsg):
    // O_NONBLOCK stays, so that it answers "try again" rather than hang the
    // join. On other regular files it changes nothing for read(), all that a
    // small input gets, so it stays there too (20,000 small files: 20,000
    // calls saved). A larger one goes through the kernel's copy calls and is
    // cleared first: one call beside a copy of more than 64 KiB. O_NONBLOCK is
    // the only flag F_SETFL sets here, so setting none clears it without
    // reading the flags first.
    const bool read_whole = static_cast<std::uint64_t>(info.st_size) <= kReadWholeLimit;
    if (!reads_to_its_end_ && !read_whole) fcntl(file_, F_SETFL, 0);
    // A file read whole with one read is brought in whatever the read-ahead,
    // so advising it is a system call for nothing (20,000 small files: 20,000).
    if (!read_whole) posix_fadvise(file_, 0, 0, POSIX_FADV_SEQUENTIAL);
    // A temporary of a dead run, named to salvage it: other runs clearing
    // temporaries away leave alone one that is locked.
    const std::string_view file_name = std::string_view(path).substr(path.rfind('/') + 1);
    if (is_temporary_name(file_name)) flock(file_, LOCK_SH | LOCK_NB);

    failure_ = OpenFailure::None;
    opened_size_ = static_cast<std::uint64_t>(info.st_size);
    opened_modified_ = nanoseconds(info.st_mtim);
    opened_changed_ = nanoseconds(info.st_ctim);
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
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Longer than it was: a clip still being recorded, whose first bytes,
    // the ones joined, stay as they were.
    if (size > opened_size_) return false;
    // The status change time moves with every write, truncation, rename or
    // change of owner or mode, also when a program puts the modification
    // time back after writing (cp -p, rsync): it is the one that tells a
    // file saved over with the same size.
    return size < opened_size_ || nanoseconds(info.st_mtim) != opened_modified_ ||
           nanoseconds(info.st_ctim) != opened_changed_;
}

}  // namespace zarvik
