#include "join/posix/running_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace zarvik {
namespace {

bool is_number(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

std::string read_small_file(int folder, const char* name) {
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

}  // namespace

bool RunningProcesses::have_open(dev_t device, ino_t inode) const {
    return std::find(open_files_.begin(), open_files_.end(), std::make_pair(device, inode)) != open_files_.end();
}

bool RunningProcesses::name(const std::string& file_name) const {
    return std::find(named_.begin(), named_.end(), file_name) != named_.end();
}

RunningProcesses look_at_running_processes() {
    RunningProcesses seen;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return seen;
    const std::string self = std::to_string(getpid());
    while (const dirent* process = readdir(processes)) {
        if (!is_number(process->d_name) || self == process->d_name) continue;
        const int folder = openat(dirfd(processes), process->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) continue;
        const std::string arguments = read_small_file(folder, "cmdline");
        for (std::size_t start = 0; start < arguments.size();) {
            const std::size_t end = std::min(arguments.find('\0', start), arguments.size());
            const std::string_view argument(arguments.data() + start, end - start);
            seen.named_.emplace_back(argument.substr(argument.rfind('/') + 1));
            start = end + 1;
        }
        const int fds = openat(folder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR* listing = fds >= 0 ? fdopendir(fds) : nullptr) {
            while (const dirent* entry = readdir(listing)) {
                struct stat info {};
                if (is_number(entry->d_name) && fstatat(dirfd(listing), entry->d_name, &info, 0) == 0 &&
                    S_ISREG(info.st_mode))
                    seen.open_files_.emplace_back(info.st_dev, info.st_ino);
            }
            closedir(listing);
        } else if (fds >= 0) {
            close(fds);
        }
        close(folder);
    }
    closedir(processes);
    return seen;
}

}  // namespace zarvik
