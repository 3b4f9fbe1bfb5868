// Shell shortcuts (.lnk files): Explorer hands a drop target, and Send To a
// command line, the shortcut's own path. A shortcut is followed to what it
// points to, as a symbolic link is on Linux.
#pragma once

#include <string>
#include <vector>

namespace zarvik {

// Each path that is a shell shortcut to a file, replaced by that file's path;
// every other path as it was. COM must be set up on the calling thread.
std::vector<std::string> with_shortcuts_followed(std::vector<std::string> paths);

}  // namespace zarvik
