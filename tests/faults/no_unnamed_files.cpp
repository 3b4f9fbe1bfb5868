// Preloaded into the program (LD_PRELOAD) to make the output's folder act like
// a file system without unnamed files (O_TMPFILE), as NFS, FAT or many FUSE
// file systems are: every O_TMPFILE open fails with EOPNOTSUPP, so that the
// program takes its named-temporary way.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

// Looks up the definition of `name` that comes after this preloaded library in symbol search
// order, through dlsym with RTLD_NEXT, and casts it to the pointer type `Open`.
template <typename Open>
Open next(const char* name) {
    return reinterpret_cast<Open>(dlsym(RTLD_NEXT, name));
}

// Reads a mode from the variable arguments only when the flags include O_CREAT or all the
// O_TMPFILE bits, since a mode is only passed in those cases. Otherwise it returns 0.
mode_t mode_argument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

// Tests the whole O_TMPFILE mask rather than any of its bits, because O_TMPFILE includes the
// O_DIRECTORY bit. A plain directory open (O_DIRECTORY alone) therefore gives false and passes
// through.
bool unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

extern "C" {

// Each generated function reads the mode and closes the argument list before deciding anything. An
// unnamed open fails with EOPNOTSUPP. Every other open goes to the real function, which is looked
// up once, on the first call, and kept in a function-local static.
#define ZARVIK_REFUSING_OPEN(name)                                                  \
    int name(const char* path, int flags, ...) {                                    \
        va_list arguments;                                                          \
        va_start(arguments, flags);                                                 \
        const mode_t mode = mode_argument(flags, arguments);                        \
        va_end(arguments);                                                          \
        if (unnamed(flags)) {                                                       \
            errno = EOPNOTSUPP;                                                     \
            return -1;                                                              \
        }                                                                           \
        static const auto real = next<int (*)(const char*, int, ...)>(#name);       \
        return real(path, flags, mode);                                             \
    }

// The same as above, with the directory descriptor passed through.
#define ZARVIK_REFUSING_OPENAT(name)                                                \
    int name(int folder, const char* path, int flags, ...) {                        \
        va_list arguments;                                                          \
        va_start(arguments, flags);                                                 \
        const mode_t mode = mode_argument(flags, arguments);                        \
        va_end(arguments);                                                          \
        if (unnamed(flags)) {                                                       \
            errno = EOPNOTSUPP;                                                     \
            return -1;                                                              \
        }                                                                           \
        static const auto real = next<int (*)(int, const char*, int, ...)>(#name);  \
        return real(folder, path, flags, mode);                                     \
    }

// Both the plain and the 64-suffixed names are replaced, so the refusal applies whichever of the
// two entry points the caller uses.
ZARVIK_REFUSING_OPEN(open)
ZARVIK_REFUSING_OPEN(open64)
ZARVIK_REFUSING_OPENAT(openat)
ZARVIK_REFUSING_OPENAT(openat64)
}
