// Code is loaded into the program only from where nobody but root, the user
// running it and the program's owner can change it: another user who could
// replace a module, or add files to its folder (Qt looks for plugins there),
// would have their code run as this user.
#pragma once

#include <string>

namespace zarvik {

struct LoadableFile {
    int fd = -1;          // open for reading, or -1
    std::string problem;  // when fd is -1: why it may not be loaded, naming what was checked
    bool untrusted = false;  // the problem is that another user could change it (else: it could not be opened)
};

// Opens `name` in `folder` (an absolute path) for loading, after checking,
// through what was opened and not by name, that the file, its folder and
// every folder above are owned by a trusted user and writable by no one else
// (a sticky folder above is fine: nobody can rename another's entries in
// it). The caller closes the descriptor, and loads the file through it
// (/proc/self/fd/N), so that what was checked is what is loaded.
LoadableFile open_loadable(const std::string& folder, const std::string& name);

}  // namespace zarvik
