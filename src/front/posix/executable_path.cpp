#include "front/executable_path.h"
#include "front/posix/running_program.h"

#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace zarvik {
namespace {

std::string link_target(const char* link) {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink(link, path.data(), path.size());
        if (n < 0) return "";
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// An address inside the main program's own file mapping: the first object the
// loader lists is the main program, whatever loaded this code.
std::uintptr_t main_program_address() {
    std::uintptr_t address = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* result) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
                *static_cast<std::uintptr_t*>(result) = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                break;
            }
            return 1;
        },
        &address);
    return address;
}

struct Mapping {
    ino_t inode = 0;
    std::string path;  // as /proc/self/maps shows it
};

// The whole of a file of the kernel's, read to its end (its stated size is 0).
std::string kernel_file_text(const char* path) {
    std::string text;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    return text;
}

// Passes over the blanks at `at`, then the field after them.
const char* after_field(const char* at) {
    while (*at == ' ') ++at;
    while (*at != ' ' && *at != '\0') ++at;
    return at;
}

// The file mapped at `address`, from /proc/self/maps: "START-END PERMISSIONS
// OFFSET DEVICE INODE   PATH" a line. Read and taken apart by hand, since
// iostreams would set up a locale first, which costs more than the rest of
// a small join's start.
Mapping mapping_at(std::uintptr_t address) {
    const std::string maps = kernel_file_text("/proc/self/maps");
    for (std::size_t line_start = 0; line_start < maps.size();) {
        std::size_t line_end = maps.find('\n', line_start);
        if (line_end == std::string::npos) line_end = maps.size();
        const std::string line = maps.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        char* at = nullptr;
        const std::uintptr_t start = std::strtoull(line.c_str(), &at, 16);
        if (*at != '-') continue;
        const std::uintptr_t end = std::strtoull(at + 1, &at, 16);
        if (address < start || address >= end) continue;
        const char* rest = after_field(after_field(after_field(at)));  // permissions, offset, device
        Mapping mapping{static_cast<ino_t>(std::strtoull(rest, &at, 10)), ""};
        while (*at == ' ') ++at;
        mapping.path = at;
        return mapping;
    }
    return {};
}

// Whether `path` names the very file this process runs: /proc/self/exe
// opens that file even after it was deleted or replaced on disk.
bool is_running_file(const std::string& path) {
    if (path.empty()) return false;
    // O_PATH: a program one may run but not read opens all the same.
    const int fd = open("/proc/self/exe", O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat running {}, named {};
    const bool same = fstat(fd, &running) == 0 && stat(path.c_str(), &named) == 0 &&
                      running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    close(fd);
    return same;
}

bool is_file(const std::string& path, ino_t inode) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && info.st_ino == inode;
}

std::string resolved(const char* path) {
    if (path == nullptr) return "";
    char* full = realpath(path, nullptr);
    if (full == nullptr) return "";
    std::string result(full);
    std::free(full);
    return result;
}

}  // namespace

std::string running_executable_path() {
    std::string executable = link_target("/proc/self/exe");
    const int error = errno;
    // The kernel names an interpreter's base only when it ran the program's
    // own file and mapped the loader for it; run as "ld-linux-x86-64.so.2
    // ./zarvik", the loader is what it ran and AT_BASE is 0. In the usual
    // case the program's file is then the running one, and the mappings
    // need no reading (which would cost a small join's start dearly).
    if (getauxval(AT_BASE) != 0 && is_running_file(executable)) {
        errno = error;
        return executable;
    }
    // Started through the dynamic loader (ld-linux-x86-64.so.2 ./zarvik, the
    // way round a file system mounted noexec, such as a USB stick's), the
    // running executable is the loader, and its folder a system folder. The
    // program's own file is then the one the loader mapped the program from:
    // its path as the mapping shows it, or as the loader was given it.
    const Mapping program = mapping_at(main_program_address());
    if (program.inode == 0 || is_file(executable, program.inode)) {
        errno = error;
        return executable;
    }
    for (const std::string& candidate : {program.path, resolved(reinterpret_cast<const char*>(getauxval(AT_EXECFN)))})
        if (is_file(candidate, program.inode)) return candidate;
    errno = ENOENT;
    return "";
}

int open_running_program() {
    const Mapping program = mapping_at(main_program_address());
    for (const std::string& path : {std::string("/proc/self/exe"), running_executable_path()}) {
        if (path.empty()) continue;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (program.inode == 0 || info.st_ino == program.inode))
            return fd;
        close(fd);
    }
    errno = ENOENT;
    return -1;
}

std::string folder_of(const std::string& executable_path) {
    const std::size_t slash = executable_path.rfind('/');
    if (slash == std::string::npos) return "./";
    return executable_path.substr(0, slash + 1);
}

}  // namespace zarvik
