// The words about a join's report that every face says alike: the command
// line's lines on standard error, and the parts the window's dialog and the
// notification share (join_outcome.h puts those together). Names in them are
// shown with shown_name(): a control character in a name never breaks a line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "join/join_engine.h"

namespace zarvik {

// Why an input was not joined: "Is a folder", the system's words for its
// error, and the like.
std::string input_reason(const InputReport& input);

// Why `input` was not joined, for "PATH: REASON": its reason, or, where the
// output's disk was full and the system's words would read as the input's
// fault, that, naming the output.
std::string not_joined_reason(const JoinReport& report, const InputReport& input);

// What joining a file of that format gives, for "PATH: WARNING"; "" for Other.
std::string clip_format_warning(ClipFormat format);

// Where a file moved to the trash is, as the user finds it: "the Trash" (the
// Recycle Bin on Windows), or a volume's own trash folder, named.
std::string trash_place(const std::string& trashed_path);

// Where an output set aside is: "is in the Trash", "is kept as
// mpg-0443 (earlier).mpg", and the like.
std::string set_aside_where(const SetAsideOutput& aside);

// Where a finished output went that does not stand under the output's name:
// "the earlier mpg-0443.mpg is in the Trash", and the like; "" when every
// finished output stands where it was made to.
std::string set_aside_sentence(const JoinReport& report);

// Where the output refused an input's bytes (its disk full, a size limit): what
// the output holds after all, "mpg-1003.mpg holds only A and B" or "holds 197
// of the 300 files"; "" when it refused none, or no output stands in place.
std::string output_holds(const JoinReport& report);

// "nothing joined; PATH not made": not one input could be joined.
std::string nothing_joined(const std::string& output_path);

// "the join was stopped: PATH not made; any earlier NAME is untouched": the
// join was abandoned (Ctrl+C, the window closed mid-join).
std::string join_stopped(const std::string& output_path);

// What a command-line join says on standard error, a line each (without the
// program's name): one per input not joined, one per joined input of a format
// that does not join well, one for an output that was not made or could not be
// put in place, one that says what an output holds that refused some inputs'
// bytes, and one that says where a finished output went that does not
// stand under the output's name.
std::vector<std::string> report_lines(const JoinReport& report);
// The same lines, handed to `line` one at a time as they are made.
void for_each_report_line(const JoinReport& report, const std::function<void(const std::string&)>& line);

// The output's path as standard output gives it: the path, or where it holds a
// control character, quoted, so that it stays one line.
std::string output_path_line(const JoinReport& report);

}  // namespace zarvik
