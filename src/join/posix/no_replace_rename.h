// Giving a file a new name without ever replacing a file that has it.
#pragma once

namespace zarvik {

// Renames `from` to `to`, failing with EEXIST when `to` exists. Returns 0 or
// an errno value.
int rename_without_replacing(const char* from, const char* to);
// The same, with each name in the folder open as `from_folder` and
// `to_folder` (AT_FDCWD: the working folder), as renameat() takes them.
int rename_without_replacing_at(int from_folder, const char* from, int to_folder, const char* to);

}  // namespace zarvik
