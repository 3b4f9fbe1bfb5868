// Shell shortcuts (.lnk files): Explorer hands a drop target, and Send To a
// command line, the shortcut's own path. A shortcut is followed to what it
// points to, as a symbolic link is on Linux, through shortcuts to shortcuts.
#pragma once

#include <string>
#include <vector>

namespace zarvik {

struct FollowedShortcuts {
    // Every path that is a shell shortcut to a file replaced by that file's
    // path; every other path as it was; in the same order.
    std::vector<std::string> paths;
    // "SHORTCUT: reason" for each shortcut that leads to no file to join (a
    // missing file, something that is not a file, a chain too long): those
    // are left out of `paths`, so that their own bytes are never joined.
    std::vector<std::string> not_joined;
};

// The longest chain of shortcuts followed, shortcut to shortcut, before the
// last is taken for a loop.
inline constexpr int kShortcutChainLimit = 16;

// COM must be set up on the calling thread.
FollowedShortcuts with_shortcuts_followed(std::vector<std::string> paths);

}  // namespace zarvik
