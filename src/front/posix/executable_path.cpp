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
#include <fstream>
#include <sstream>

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

// The file mapped at `address`, from /proc/self/maps.
Mapping mapping_at(std::uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::string permissions, offset, device;
        ino_t inode = 0;
        fields >> std::hex >> start >> dash >> end >> permissions >> offset >> device >> std::dec >> inode;
        if (!fields || address < start || address >= end) continue;
        Mapping mapping{inode, ""};
        std::getline(fields >> std::ws, mapping.path);
        return mapping;
    }
    return {};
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
