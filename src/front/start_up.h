// What a start decides before any window is made: print the usage or the
// version, join the command line's paths and end, or go on to the window.
#pragma once

#include <string>

#include "front/command_line.h"
#include "front/form1.h"
#include "front/progress_line.h"

namespace zarvik {

// Takes a first option out of `command_line`, then loads `form` (Form_Load);
// `progress` sees a command-line join.
Form1::LoadResult start_up(Form1& form, CommandLine command_line, const std::string& executable_path,
                           const JoinProgressHook& progress = {});

// How every command-line join ends, whatever the platform: the progress line
// erased, the report's lines said on standard error, the output's path on
// standard output. Returns the exit status.
int end_command_line_join(const JoinReport& report, ProgressLine& progress);

}  // namespace zarvik
