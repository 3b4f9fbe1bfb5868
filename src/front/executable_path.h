// Where the running program lives: its output goes into the same folder.
#pragma once

#include <string>

namespace zarvik {

// The running program's path as the system reports it (links resolved);
// "" with the platform's error code in errno when it cannot be had.
std::string running_executable_path();

// The folder part of a program's path, ending in the platform's separator:
// "/usr/local/bin/zarvik" -> "/usr/local/bin/"; "/zarvik" -> "/".
std::string folder_of(const std::string& executable_path);

}  // namespace zarvik
