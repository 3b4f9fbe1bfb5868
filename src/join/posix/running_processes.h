// What the other processes this user can see have open, and the file names on
// their command lines: a leftover that one of them holds, or is about to
// read, is not abandoned.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace zarvik {

class RunningProcesses {
public:
    // Whether some other process has the file (device, inode) open.
    bool have_open(dev_t device, ino_t inode) const;
    // Whether some other process has an argument whose last part is `file_name`.
    bool name(const std::string& file_name) const;

private:
    friend RunningProcesses look_at_running_processes();
    std::vector<std::pair<dev_t, ino_t>> open_files_;
    std::vector<std::string> named_;  // last parts of the arguments
};

// Looks through /proc once. Processes of other users are not visible unless
// the program runs as root; their runs lock what they hold.
RunningProcesses look_at_running_processes();

}  // namespace zarvik
