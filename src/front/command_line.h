// The command line as Form_Load sees it: whether there is one, and the paths in
// it. On Linux the shell has already split it into arguments; on Windows the
// program gets one text and splits it by the system's own argument rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "join/path_store.h"

namespace zarvik {

struct CommandLine {
    bool empty = true;
    std::vector<std::string> paths;
    // The paths of the lists named with --files-from, back to back: half a
    // million of them are not half a million strings.
    PathStore listed;
};

// argv[1..]: each argument is one path, byte for byte. Any argument at all,
// even an empty one, makes a non-empty command line.
CommandLine command_line_from_arguments(int argc, const char* const* argv);

// What follows the program's name on a whole Windows command line: a quoted
// name ends at the next quote, an unquoted one at the first blank or tab;
// the blanks after it are not part of the text.
std::string_view text_after_program_name(std::string_view whole_line);

// Splits a command-line text as Windows programs do: arguments are separated
// by blanks and tabs; double quotes group text with blanks into one argument
// and are dropped; "" inside quotes is a quote; backslashes are literal except
// before a quote, where each pair gives one backslash and an odd one out makes
// the quote literal. So "C:\a b.mpg" C:\c.mpg gives the two paths, whether or
// not they were quoted.
std::vector<std::string> split_command_line(std::string_view text);

// The same, telling for each argument whether any of it was in quotes: such
// an argument is taken as written, never as a pattern of file names.
struct CommandLineArgument {
    std::string text;
    bool quoted = false;
};
std::vector<CommandLineArgument> split_command_line_arguments(std::string_view text);

// A non-empty text is a command line even when it holds no argument.
CommandLine command_line_from_text(std::string_view text);

}  // namespace zarvik
