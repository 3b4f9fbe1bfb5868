// File-name patterns on a Windows command line. cmd hands `*.mpg` to the
// program as written, and Windows programs expand it themselves: an argument
// with * or ? in its last part names the files that match it there. Quoted or
// not: neither can be part of a Windows file name, and a folder whose name
// holds a blank is quoted ("C:\My Clips\*.mpg", "C:\My Clips"\*.mpg).
#pragma once

#include <string>
#include <vector>

#include "front/command_line.h"

namespace zarvik {

struct ExpandedArguments {
    std::vector<std::string> paths;      // in the arguments' order; a pattern's matches in the folder's order
    std::vector<std::string> unmatched;  // the patterns that matched nothing
};

// Whether an argument is a pattern: * or ? after its last separator. In the
// folder part they are not expanded (nor are they by cmd's own commands).
bool is_file_name_pattern(const std::string& argument);

// Every argument that is not a pattern is kept as written; a pattern gives
// the matching files in its folder, each with the folder part as the argument
// wrote it. Folders a pattern matches are passed over, as `copy` passes them:
// the user named none of them.
ExpandedArguments expand_file_name_patterns(const std::vector<CommandLineArgument>& arguments);

}  // namespace zarvik
