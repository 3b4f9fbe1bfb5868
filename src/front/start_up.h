// What a start decides before any window is made: print the usage or the
// version, join the command line's paths (and the lists' it names) and end,
// or go on to the window.
#pragma once

#include <string>

#include "front/command_line.h"
#include "front/form1.h"
#include "front/program_options.h"
#include "front/progress_line.h"

namespace zarvik {

// Takes the options out of `command_line`, then loads `form` (Form_Load);
// `progress` sees a command-line join.
Form1::LoadResult start_up(Form1& form, CommandLine command_line, const std::string& executable_path,
                           const JoinProgressHook& progress = {});

// How every command-line join ends, whatever the platform: the progress line
// erased, the report's lines said on standard error, the output's path on
// standard output. `stopped`: by a signal, whose key the terminal may have
// echoed. Returns the exit status.
int end_command_line_join(const JoinReport& report, ProgressLine& progress, bool stopped = false);

// Adds the paths of `options`' lists to `command_line`. False, having said
// which list is bad and why, when one cannot be read whole, when one
// is not what it was taken for, or when the lists and the command line name
// no path at all: then nothing is to be joined.
bool add_listed_paths(const StartOptions& options, CommandLine& command_line);

}  // namespace zarvik
