#include "join/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace zarvik {
namespace {

// 0666 less the umask, as for any file a user creates.
constexpr mode_t kNewFileMode = 0666;

bool can_link_unnamed_files() {
    // Linking an O_TMPFILE file into place without privileges goes through
    // its /proc/self/fd entry.
    return access("/proc/self/fd", X_OK) == 0;
}

std::string random_suffix() {
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        const unsigned mix = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string suffix;
    for (unsigned char b : bytes) suffix += digits[b % 32];
    return suffix;
}

constexpr std::string_view kTemporaryPrefix = ".zarvik-";
constexpr std::string_view kTemporarySuffix = ".part";

// A run that dies (killed, power cut) cannot remove its named temporary, which
// would then stay in the folder for good, as big as the output got. Every run
// holds a lock on its own temporary for as long as it lives, so one that can
// be locked has nobody writing it any more.
void remove_abandoned_temporaries(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() != kTemporaryPrefix.size() + 6 + kTemporarySuffix.size() || !name.starts_with(kTemporaryPrefix) ||
            !name.ends_with(kTemporarySuffix))
            continue;
        const int fd = openat(dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(listing), entry->d_name, 0);
        close(fd);
    }
    closedir(listing);
}

}  // namespace

OutputFile::OutputFile(const std::string& folder) : folder_(folder) {
    if (can_link_unnamed_files()) {
        fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
        if (fd_ >= 0) return;
        // Only "this file system has no unnamed files" sends us to a named
        // temporary; any other error (no such folder, no write access) is the
        // answer.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            error_ = errno;
            return;
        }
    }
    remove_abandoned_temporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + std::string(kTemporaryPrefix) + random_suffix() + std::string(kTemporarySuffix);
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

int OutputFile::cut_back() {
    if (ftruncate(fd_, static_cast<off_t>(end_)) != 0) return errno;
    if (lseek(fd_, static_cast<off_t>(end_), SEEK_SET) < 0) return errno;
    return 0;
}

int OutputFile::publish(const std::string& final_path) {
    if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
    if (!temporary_path_.empty()) {
        // rename() replaces the old file in one step.
        if (rename(temporary_path_.c_str(), final_path.c_str()) != 0) return errno;
        temporary_path_.clear();
        return 0;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // A link cannot replace a name, so an old file of that name is removed
    // first; in between, the name briefly stands empty, never half-written.
    // Another run may put its output there in the meantime: then ours
    // replaces it, as the later join's output should.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final_path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return errno;
        if (unlink(final_path.c_str()) != 0 && errno != ENOENT) return errno;
    }
    return EEXIST;
}

void OutputFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_path_.empty()) unlink(temporary_path_.c_str());
    temporary_path_.clear();
}

}  // namespace zarvik
