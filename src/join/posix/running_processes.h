// What the other processes this user can see want of the leftovers a run is
// about to clear: which of them one holds open, or names on its command line
// (a run about to read it), and whether some processes could not be seen at
// all. Only what concerns those leftovers is kept, whatever the processes
// hold or name.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zarvik {

struct Leftover {
    std::string name;  // in its folder
    dev_t device = 0;
    ino_t inode = 0;
    bool open = false;   // another process has this file open
    bool named = false;  // another process names it: by its name, or, for a run, by what an argument leads to
};

struct ProcessScan {
    std::vector<Leftover> leftovers;
    // Some process's open files or arguments could not be looked at
    // (another user's, unless the program runs as root): it may hold any
    // leftover.
    bool some_unseen = false;
    // This run is in a PID namespace of its own (a container, `unshare -p`):
    // no process outside it can be looked at, not even this user's, and any
    // of them may hold or name any leftover, however old.
    bool others_out_of_sight = false;
};

// Looks through /proc once for what concerns `leftovers`.
ProcessScan look_at_running_processes(std::vector<Leftover> leftovers);

}  // namespace zarvik
