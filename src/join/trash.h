// The user's trash: where a finished output that loses its name goes, so
// that the user can still get it back. The freedesktop.org trash on Linux,
// the Recycle Bin on Windows.
#pragma once

#include <string>

namespace zarvik {

// Moves the file at `path` into the trash of the user running the program,
// to be restored to `original_path`. Returns where it went (on Linux its path
// in the trash; on Windows `path`), or "" when no trash could take it; the
// file is then still at `path`.
std::string move_to_trash(const std::string& path, const std::string& original_path);

}  // namespace zarvik
