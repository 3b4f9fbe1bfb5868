// The running program's own file, opened: what a copy of the program is made
// from, whatever the path names by the time it is read.
#pragma once

namespace zarvik {

// A descriptor (close-on-exec) for the file the main program was mapped from,
// checked by device and inode against that mapping, also when the program was
// started through the dynamic loader (ld-linux-x86-64.so.2 ./zarvik, the way
// round a file system mounted noexec); -1 with errno set when it cannot be had.
int open_running_program();

}  // namespace zarvik
