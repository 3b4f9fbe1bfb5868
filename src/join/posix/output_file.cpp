#include "join/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "join/posix/temporary_name.h"

namespace zarvik {
namespace {

// 0666 less the umask, as for any file a user creates.
constexpr mode_t kNewFileMode = 0666;
// Data is sent to the disk behind the copy in stretches of at least this much
// (a kernel copy step is 64 MiB, and is one stretch): small enough that the
// flush before publishing has little left to start, big enough that the disk
// gets long writes.
constexpr std::uint64_t kWriteBehindStretch = std::uint64_t{8} << 20;
constexpr int kNameAttempts = 100;

bool can_link_unnamed_files() {
    // Linking an O_TMPFILE file into place without privileges goes through
    // its /proc/self/fd entry.
    return access("/proc/self/fd", X_OK) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Puts the folder's entries (the new name) on the disk. Where a file system
// cannot sync a folder there is nothing more to do; a folder that may be
// written but not read (a drop box) cannot be opened to sync it.
int sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? 0 : errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (error == EINVAL || error == EROFS || error == ENOTSUP) error = 0;
    return error;
}

}  // namespace

OutputFile::OutputFile(const std::string& folder) : folder_(folder) {
    if (can_link_unnamed_files()) {
        fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
        if (fd_ >= 0) {
            // Held for the file's whole life: once it has a temporary name,
            // other runs clearing temporaries away see that it is alive.
            flock(fd_, LOCK_EX);
            return;
        }
        // Only "this file system has no unnamed files" sends us to a named
        // temporary; any other error (no such folder, no write access) is the
        // answer.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            error_ = errno;
            return;
        }
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = folder + new_temporary_name();
        fd_ = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
        if (fd_ >= 0) {
            // Another run clearing away abandoned temporaries may have taken
            // ours for one before we held its lock: then it has no name left.
            struct stat info {};
            if (flock(fd_, LOCK_EX) == 0 && fstat(fd_, &info) == 0 && info.st_nlink == 0) {
                close(fd_);
                fd_ = -1;
                continue;
            }
            temporary_path_ = std::move(path);
            return;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::written(std::uint64_t copied) {
    const std::uint64_t at = end_ + copied;
    if (at < written_back_to_ + kWriteBehindStretch) return;
    // This stretch starts on its way to the disk, and the copy goes on without
    // waiting for it: waiting for older stretches as well (to bound what is
    // in flight) made a 3 GiB join 1.5 to 3 times slower here, and the kernel
    // throttles a writer that gets too far ahead of the disk anyway. Failures
    // show again, and count, at the flush before publishing.
    sync_file_range(fd_, static_cast<off_t>(written_back_to_), static_cast<off_t>(at - written_back_to_),
                    SYNC_FILE_RANGE_WRITE);
    written_back_to_ = at;
}

int OutputFile::cut_back() {
    written_back_to_ = std::min(written_back_to_, end_);
    if (ftruncate(fd_, static_cast<off_t>(end_)) != 0) return errno;
    if (lseek(fd_, static_cast<off_t>(end_), SEEK_SET) < 0) return errno;
    return 0;
}

int OutputFile::publish(const std::string& final_path) {
    if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
    // The data is on the disk before any name points at it: a power cut can
    // then find the new name only with the whole new output behind it.
    if (fdatasync(fd_) != 0) return errno;
    if (temporary_path_.empty()) {
        // A link cannot replace a name, and rename() needs one to start
        // from: the unnamed file gets a temporary name first. Killed right
        // after, the run leaves it behind, and the next run clears it away.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < kNameAttempts && temporary_path_.empty(); ++attempt) {
            std::string path = folder_ + new_temporary_name();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temporary_path_ = std::move(path);
            else if (errno != EEXIST)
                return errno;
        }
        if (temporary_path_.empty()) return EEXIST;
    }
    // rename() replaces whatever stood at the final name in one step: at no
    // moment does the name stand empty, or for half an output. Another run
    // may put its output there meanwhile; then ours replaces it, as the later
    // join's output should.
    if (rename(temporary_path_.c_str(), final_path.c_str()) != 0) return errno;
    temporary_path_.clear();
    // Only with the new name on the disk is the output there to stay.
    return sync_folder(folder_);
}

void OutputFile::clear_abandoned_temporaries(const std::vector<InputReport>& inputs) {
    DIR* listing = opendir(folder_.c_str());
    if (listing == nullptr) return;
    const int folder = dirfd(listing);
    std::vector<struct stat> named;  // what the inputs name, looked up only if a temporary is found
    bool named_known = false;
    while (const dirent* entry = readdir(listing)) {
        struct stat info {};
        if (!is_temporary_name(entry->d_name) || fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        if (!named_known) {
            for (const InputReport& input : inputs)
                if (struct stat input_info {}; stat(input.path.c_str(), &input_info) == 0) named.push_back(input_info);
            named_known = true;
        }
        // Named to salvage it: an input is never deleted.
        if (std::any_of(named.begin(), named.end(), [&](const struct stat& input) { return same_file(input, info); }))
            continue;
        const int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Every run holds a lock on its own temporary for as long as it
        // lives, and a run that reads one holds a shared lock: one that can be
        // locked has nobody writing or reading it any more. The name is
        // checked again: it may stand for another file by now.
        struct stat opened {};
        struct stat now {};
        if (fstat(fd, &opened) == 0 && same_file(opened, info) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folder, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, opened))
            unlinkat(folder, entry->d_name, 0);
        close(fd);
    }
    closedir(listing);
}

void OutputFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_path_.empty()) unlink(temporary_path_.c_str());
    temporary_path_.clear();
}

}  // namespace zarvik
