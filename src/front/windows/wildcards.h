// File-name patterns on a Windows command line. cmd hands `*.mpg` to the
// program as written, and Windows programs expand it themselves: an unquoted
// argument with * or ? in its last part names the files that match it there.
#pragma once

#include <string>
#include <vector>

#include "front/command_line.h"

namespace zarvik {

struct ExpandedArguments {
    std::vector<std::string> paths;      // in the arguments' order; a pattern's matches in the folder's order
    std::vector<std::string> unmatched;  // the patterns that matched nothing
};

// Whether an argument is a pattern: unquoted, with * or ? after its last
// separator (a folder's name cannot hold them, so they are never a name).
bool is_file_name_pattern(const CommandLineArgument& argument);

// Every argument that is not a pattern is kept as written; a pattern gives
// the matching names in its folder (not "." and ".."), each with the folder
// part as the argument wrote it.
ExpandedArguments expand_file_name_patterns(const std::vector<CommandLineArgument>& arguments);

}  // namespace zarvik
