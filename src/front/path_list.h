// A list of paths to join, from a file or standard input: one path a line, or
// NUL-separated (as `find -print0` writes them). Each path is taken byte for
// byte; only the separators go.
#pragma once

#include <cstddef>
#include <string>

#include "join/path_store.h"

namespace zarvik {

struct PathListRead {
    int error = 0;             // the platform's code: the list could not be opened or read
    std::size_t nul_line = 0;  // one path a line, but this line (from 1) holds a NUL byte
    bool ok() const { return error == 0 && nul_line == 0; }
};

// Appends the paths of the list `name` ("-": standard input) to `paths`.
// Lines end in "\n", the last may end without; an empty line (or an empty
// entry between two NULs) names no path and is passed over. On Windows a line
// may also end in "\r\n", since no Windows path holds a "\r". On a failure
// `paths` is as it was. The paths go straight into the store, back to back:
// a long list is held once, as its bytes.
PathListRead read_path_list(const std::string& name, bool null_separated, PathStore& paths);

}  // namespace zarvik
