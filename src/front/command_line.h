// The command line as Form_Load sees it: whether there is one, and the paths in
// it. On Linux the shell has already split it into arguments; a platform that
// hands over one text gets it split by split_command_line().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvik {

struct CommandLine {
    bool empty = true;
    std::vector<std::string> paths;
};

// argv[1..]: each argument is one path, byte for byte. Any argument at all,
// even an empty one, makes a non-empty command line.
CommandLine command_line_from_arguments(int argc, const char* const* argv);

// Splits one command-line text of paths, each normally between double quotes
// and separated by one blank: a quoted path runs to the next quote, which is
// dropped together with the character after it; unquoted text runs up to the
// next quote, blanks included; text after which no quote follows is taken
// whole as the last path.
std::vector<std::string> split_command_line(std::string_view text);

CommandLine command_line_from_text(std::string_view text);

}  // namespace zarvik
