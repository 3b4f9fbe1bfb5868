// One way to say a line on standard error: the program's name, then the line,
// whole. Every line a run says goes through here; its words come from the
// word files (report_words.h, join_outcome.h, command_line_words.h).
#pragma once

#include <string>
#include <string_view>

namespace zarvik {

// "zarvik: LINE" and a newline on standard error, in one write, asking for
// no memory (it also says that memory ran out). Each platform writes it its
// own way (posix/say_line.cpp, windows/say_line.cpp).
void say(std::string_view line);

// "zarvik: NAME: REASON", the name as shown_name() shows it.
void say_about(std::string_view name, std::string_view reason);

// A file's name or path as a line shows it: as it is, unless it holds a
// control character (a newline, an escape, a C1 control), which would break
// the line or reach the terminal; then quoted as a shell would read it back:
// 'new'$'\n''line.mpg', the way ls shows it. Used for every name in every
// line a user reads.
std::string shown_name(std::string_view name);

}  // namespace zarvik
