// Preloaded into the program (LD_PRELOAD) to give it faults no ordinary test
// folder has, chosen by environment variables:
//   ZARVIK_FAULT_NO_TMPFILE=1      every O_TMPFILE open fails with EOPNOTSUPP, as
//                                  on NFS, FAT or many FUSE file systems, so that
//                                  the output is written under a temporary name;
//   ZARVIK_FAULT_READ_PATH=PATH    reading the file opened as PATH fails
//   ZARVIK_FAULT_READ_AFTER=BYTES  from that offset on, as a failing disk would,
//   ZARVIK_FAULT_READ_ERROR=NAME   with this error: EIO (the default), ECANCELED
//                                  (as some FUSE file systems answer) or EINTR
//                                  (answered for ever, as a file system stuck
//                                  in a retry loop would).
//   ZARVIK_FAULT_GROW_PATH=PATH    the file opened as PATH grows by 1 MiB the
//                                  moment it is first read, as a clip being
//                                  recorded does right after it was opened;
//   ZARVIK_FAULT_SLOW_PATH=PATH    the file opened as PATH reads as from a slow
//                                  USB stick: 64 KiB a call, 20 ms each;
//   ZARVIK_FAULT_PAUSE_AT=WHEN     the program stops, once, when it makes its
//   ZARVIK_FAULT_PAUSE_DIR=DIR     output (WHEN=output: before it has opened
//                                  any input) or flushes it to publish it
//                                  (WHEN=publish) or makes the record of a file
//                                  it moves to the trash (WHEN=trash), or
//                                  right after it has swapped two names
//                                  (WHEN=swapped), makes DIR/paused, and goes
//                                  on once DIR/go exists;
//   ZARVIK_FAULT_FLUSH_ERROR=NAME  flushing the output to publish it fails with
//                                  EROFS or EIO, as when a failing disk is
//                                  made read-only during the join.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t mode_argument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

bool refused(int flags) {
    const char* setting = std::getenv("ZARVIK_FAULT_NO_TMPFILE");
    return (flags & O_TMPFILE) == O_TMPFILE && setting != nullptr && std::strcmp(setting, "1") == 0;
}

std::atomic<bool> paused_once{false};

void pause_if_asked(const char* when) {
    const char* at = std::getenv("ZARVIK_FAULT_PAUSE_AT");
    const char* folder = std::getenv("ZARVIK_FAULT_PAUSE_DIR");
    if (at == nullptr || folder == nullptr || std::strcmp(at, when) != 0 || paused_once.exchange(true)) return;
    static const auto real_open = next<int (*)(const char*, int, ...)>("open");
    const int mark = real_open((std::string(folder) + "/paused").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (mark >= 0) ::close(mark);
    const std::string go = std::string(folder) + "/go";
    // Bounded, so that a test that never says go does not leave it behind.
    struct stat info {};
    for (int i = 0; i < 120 * 100 && stat(go.c_str(), &info) != 0; ++i) {
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

bool makes_output(const char* path, int flags) {
    if ((flags & O_TMPFILE) == O_TMPFILE) return true;
    const char* name = std::strrchr(path, '/');
    return (flags & O_EXCL) != 0 && std::strncmp(name != nullptr ? name + 1 : path, ".zarvik-", 8) == 0;
}

bool makes_trash_record(const char* path, int flags) {
    const std::size_t length = std::strlen(path);
    return (flags & O_CREAT) != 0 && length >= 10 && std::strcmp(path + length - 10, ".trashinfo") == 0;
}

std::atomic<int> failing_fd{-1};

int failing_error() {
    const char* name = std::getenv("ZARVIK_FAULT_READ_ERROR");
    if (name == nullptr) return EIO;
    if (std::strcmp(name, "ECANCELED") == 0) return ECANCELED;
    if (std::strcmp(name, "EINTR") == 0) return EINTR;
    return EIO;
}

std::atomic<int> growing_fd{-1};
std::atomic<int> slow_fd{-1};

void note_opened(const char* path, int fd) {
    const char* failing = std::getenv("ZARVIK_FAULT_READ_PATH");
    if (fd >= 0 && failing != nullptr && std::strcmp(path, failing) == 0) failing_fd = fd;
    const char* growing = std::getenv("ZARVIK_FAULT_GROW_PATH");
    if (fd >= 0 && growing != nullptr && std::strcmp(path, growing) == 0) growing_fd = fd;
    const char* slow = std::getenv("ZARVIK_FAULT_SLOW_PATH");
    if (fd >= 0 && slow != nullptr && std::strcmp(path, slow) == 0) slow_fd = fd;
}

// Appends 1 MiB to the growing file, once, before its first read.
void grow_before_reading(int fd) {
    int expected = fd;
    if (fd < 0 || !growing_fd.compare_exchange_strong(expected, -1)) return;
    static const auto real_open = next<int (*)(const char*, int, ...)>("open");
    const int writer = real_open(std::getenv("ZARVIK_FAULT_GROW_PATH"), O_WRONLY | O_APPEND | O_CLOEXEC);
    static char chunk[1 << 20];
    std::memset(chunk, 'g', sizeof chunk);
    if (writer >= 0 && write(writer, chunk, sizeof chunk) != static_cast<ssize_t>(sizeof chunk)) std::abort();
    if (writer >= 0) ::close(writer);
}

// How many of `count` bytes at the fd's offset may be read: -1 with the
// chosen errno past the failing point.
ssize_t readable(int fd, std::size_t count) {
    if (fd >= 0 && fd == slow_fd) {
        const timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
        count = std::min<std::size_t>(count, 64 * 1024);
    }
    if (fd < 0 || fd != failing_fd) return static_cast<ssize_t>(count);
    const char* after = std::getenv("ZARVIK_FAULT_READ_AFTER");
    const off_t limit = after != nullptr ? static_cast<off_t>(std::atoll(after)) : 0;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= limit) {
        errno = failing_error();
        return -1;
    }
    return static_cast<ssize_t>(std::min<off_t>(static_cast<off_t>(count), limit - at));
}

}  // namespace

extern "C" {

#define ZARVIK_FAULTY_OPEN(name)                                                   \
    int name(const char* path, int flags, ...) {                                   \
        va_list arguments;                                                         \
        va_start(arguments, flags);                                                \
        const mode_t mode = mode_argument(flags, arguments);                       \
        va_end(arguments);                                                         \
        if (makes_output(path, flags)) pause_if_asked("output");                   \
        if (makes_trash_record(path, flags)) pause_if_asked("trash");              \
        if (refused(flags)) {                                                      \
            errno = EOPNOTSUPP;                                                    \
            return -1;                                                             \
        }                                                                          \
        static const auto real = next<int (*)(const char*, int, ...)>(#name);      \
        const int fd = real(path, flags, mode);                                    \
        note_opened(path, fd);                                                     \
        return fd;                                                                 \
    }

#define ZARVIK_FAULTY_OPENAT(name)                                                 \
    int name(int folder, const char* path, int flags, ...) {                       \
        va_list arguments;                                                         \
        va_start(arguments, flags);                                                \
        const mode_t mode = mode_argument(flags, arguments);                       \
        va_end(arguments);                                                         \
        if (makes_output(path, flags)) pause_if_asked("output");                   \
        if (makes_trash_record(path, flags)) pause_if_asked("trash");              \
        if (refused(flags)) {                                                      \
            errno = EOPNOTSUPP;                                                    \
            return -1;                                                             \
        }                                                                          \
        static const auto real = next<int (*)(int, const char*, int, ...)>(#name); \
        const int fd = real(folder, path, flags, mode);                            \
        note_opened(path, fd);                                                     \
        return fd;                                                                 \
    }

ZARVIK_FAULTY_OPEN(open)
ZARVIK_FAULTY_OPEN(open64)
ZARVIK_FAULTY_OPENAT(openat)
ZARVIK_FAULTY_OPENAT(openat64)

ssize_t read(int fd, void* buffer, std::size_t count) {
    grow_before_reading(fd);
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    const ssize_t allowed = readable(fd, count);
    return allowed < 0 ? -1 : real(fd, buffer, static_cast<std::size_t>(allowed));
}

ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, std::size_t count,
                        unsigned flags) {
    grow_before_reading(in);
    static const auto real = next<ssize_t (*)(int, off64_t*, int, off64_t*, std::size_t, unsigned)>("copy_file_range");
    const ssize_t allowed = in_offset == nullptr ? readable(in, count) : static_cast<ssize_t>(count);
    return allowed < 0 ? -1 : real(in, in_offset, out, out_offset, static_cast<std::size_t>(allowed), flags);
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    grow_before_reading(fd);
    static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    return real(fd, buffer, count, offset);
}
ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset) { return pread(fd, buffer, count, offset); }

ssize_t sendfile(int out, int in, off_t* in_offset, std::size_t count) {
    grow_before_reading(in);
    static const auto real = next<ssize_t (*)(int, int, off_t*, std::size_t)>("sendfile");
    const ssize_t allowed = in_offset == nullptr ? readable(in, count) : static_cast<ssize_t>(count);
    return allowed < 0 ? -1 : real(out, in, in_offset, static_cast<std::size_t>(allowed));
}
ssize_t sendfile64(int out, int in, off64_t* in_offset, std::size_t count) {
    return sendfile(out, in, in_offset, count);
}

int fdatasync(int fd) {
    pause_if_asked("publish");
    if (const char* error = std::getenv("ZARVIK_FAULT_FLUSH_ERROR")) {
        errno = std::strcmp(error, "EROFS") == 0 ? EROFS : EIO;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = real(from_folder, from, to_folder, to, flags);
    if (result == 0 && (flags & RENAME_EXCHANGE) != 0) {
        const int saved = errno;
        pause_if_asked("swapped");
        errno = saved;
    }
    return result;
}

int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    int expected = fd;
    failing_fd.compare_exchange_strong(expected, -1);
    expected = fd;
    growing_fd.compare_exchange_strong(expected, -1);
    return real(fd);
}
}
