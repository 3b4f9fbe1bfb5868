#include "join/posix/running_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

namespace zarvik {
namespace {

bool is_number(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

class Process {
public:
    Process(int folder, ProcessScan& scan) : folder_(folder), scan_(scan) {}

    // Every open file, looked up by device and inode; only leftovers are marked.
    void look_at_open_files() {
        const int fds = openat(folder_, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = fds >= 0 ? fdopendir(fds) : nullptr;
        if (listing == nullptr) {
            // A process that vanished meanwhile holds nothing; any other
            // that cannot be looked at may hold anything.
            if (errno != ENOENT) scan_.some_unseen = true;
            if (fds >= 0) close(fds);
            return;
        }
        while (const dirent* entry = readdir(listing)) {
            struct stat info {};
            if (is_number(entry->d_name) && fstatat(dirfd(listing), entry->d_name, &info, 0) == 0 &&
                S_ISREG(info.st_mode))
                if (Leftover* leftover = find(info)) leftover->open = true;
        }
        closedir(listing);
    }

    // The arguments, read a piece at a time and never kept: each is compared
    // by its last part with the leftovers' names and, for a run of this
    // program (`resolve`), by what it leads to from the process's own
    // folders (its working folder, its root: another namespace's too).
    void look_at_arguments(bool resolve) {
        resolve_ = resolve;
        const int fd = openat(folder_, "cmdline", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) scan_.some_unseen = true;
            return;
        }
        std::string argument;
        char buffer[16384];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
            for (const char c : std::string_view(buffer, static_cast<std::size_t>(got))) {
                if (c != '\0') {
                    // A path longer than the system allows names nothing.
                    if (argument.size() <= PATH_MAX) argument += c;
                    continue;
                }
                look_at_argument(argument);
                argument.clear();
            }
        }
        if (!argument.empty()) look_at_argument(argument);
        close(fd);
    }

private:
    Leftover* find(const struct stat& info) {
        for (Leftover& leftover : scan_.leftovers)
            if (leftover.device == info.st_dev && leftover.inode == info.st_ino) return &leftover;
        return nullptr;
    }

    void look_at_argument(const std::string& argument) {
        const std::string_view last = std::string_view(argument).substr(argument.rfind('/') + 1);
        for (Leftover& leftover : scan_.leftovers)
            if (leftover.name == last) leftover.named = true;
        if (!resolve_ || argument.empty()) return;
        const std::string from = argument[0] == '/' ? "root" + argument : "cwd/" + argument;
        struct stat info {};
        if (fstatat(folder_, from.c_str(), &info, 0) == 0) {
            if (Leftover* leftover = find(info)) leftover->named = true;
        } else if (errno == EACCES || errno == EPERM) {
            scan_.some_unseen = true;  // its folders are not ours to see: no argument will be
            resolve_ = false;
        }
    }

    int folder_;
    ProcessScan& scan_;
    bool resolve_ = false;
};

// The program's own file, as the system found it to run it.
struct stat own_program() {
    struct stat info {};
    stat("/proc/self/exe", &info);
    return info;
}

// Whether the process runs this program: the same file, or one of its name
// (another copy), or through the dynamic loader; one whose program cannot be
// seen may be one.
bool runs_this_program(int folder, const struct stat& program) {
    struct stat info {};
    if (fstatat(folder, "exe", &info, 0) != 0) return true;
    if (info.st_dev == program.st_dev && info.st_ino == program.st_ino) return true;
    char target[PATH_MAX];
    const ssize_t length = readlinkat(folder, "exe", target, sizeof target - 1);
    if (length <= 0) return true;
    const std::string_view path(target, static_cast<std::size_t>(length));
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return name.starts_with("zarvik") || name.starts_with("ld-");
}

// Whether this process is in the system's first PID namespace, the one in
// which every process can be seen. Its inode number is fixed in the kernel;
// one that cannot be read counts as another.
bool in_first_pid_namespace() {
    constexpr std::string_view kFirst = "pid:[4026531836]";
    char target[64];
    const ssize_t length = readlink("/proc/self/ns/pid", target, sizeof target);
    return length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == kFirst;
}

}  // namespace

ProcessScan look_at_running_processes(std::vector<Leftover> leftovers) {
    ProcessScan scan{std::move(leftovers), false, !in_first_pid_namespace()};
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        scan.some_unseen = true;
        return scan;
    }
    const std::string self = std::to_string(getpid());
    const struct stat program = own_program();
    while (const dirent* entry = readdir(processes)) {
        if (!is_number(entry->d_name) || self == entry->d_name) continue;
        const int folder = openat(dirfd(processes), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) continue;
        Process process(folder, scan);
        process.look_at_arguments(runs_this_program(folder, program));
        process.look_at_open_files();
        close(folder);
    }
    closedir(processes);
    return scan;
}

}  // namespace zarvik
