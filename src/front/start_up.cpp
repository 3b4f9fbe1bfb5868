/*
 * Decides what a start does before any window exists. start_up takes the options out of the
 * command line. Help and version print to standard output and end with status 0. A missing file
 * list or a bad option is said, with the usage, on standard error and ends with 1. A run first
 * adds the listed paths through add_listed_paths and then hands the command line to Form_Load.
 * end_command_line_join closes a command-line join: it erases the progress line, reports failures,
 * prints the output's path and returns the exit status.
 */
#include "front/start_up.h"

#include <cstdio>
#include <utility>

#include "front/command_line_words.h"
#include "front/path_list.h"
#include "front/program_options.h"
#include "front/report_words.h"
#include "front/say.h"
#include "front/text_out.h"

namespace zarvik {
namespace {

// A result that shows no window and carries only the exit status.
Form1::LoadResult ended(int exit_status) {
    return Form1::LoadResult{.show_window = false, .exit_status = exit_status, .joined = false, .report = {}};
}

}  // namespace

bool add_listed_paths(const StartOptions& options, CommandLine& command_line) {
    for (const std::string& list : options.lists) {
        // Each list appends to command_line.listed; the first list that fails stops the rest.
        const PathListRead read = read_path_list(list, options.null_separated, command_line.listed);
        if (!read.ok()) {
            say(bad_list(list, read));
            return false;
        }
    }
    // Lists were given, yet neither they nor the command line name any path.
    if (!options.lists.empty() && command_line.paths.empty() && command_line.listed.empty()) {
        say(lists_name_no_file(options.lists));
        return false;
    }
    // Stays true only when it already was and no path came from either source.
    command_line.empty = command_line.empty && command_line.paths.empty() && command_line.listed.empty();
    return true;
}

Form1::LoadResult start_up(Form1& form, CommandLine command_line, const std::string& executable_path,
                           const JoinProgressHook& progress) {
    const StartOptions options = take_options(command_line, something_at);
    switch (options.request) {
        case StartRequest::Help:
            print_usage(stdout);
            return ended(0);
        case StartRequest::Version:
            print_version(stdout);
            return ended(0);
        case StartRequest::NoFiles:
            say(no_files_after_dashes());
            print_usage(stderr);
            return ended(1);
        case StartRequest::BadOption:
            say(options.problem);
            print_usage(stderr);
            return ended(1);
        case StartRequest::Run:
            break;
    }
    if (!add_listed_paths(options, command_line)) return ended(1);
    return form.Form_Load(std::move(command_line), executable_path, progress);
}

int end_command_line_join(const JoinReport& report, ProgressLine& progress, bool stopped) {
    // A stop by Ctrl+C leaves "^C" after the line.
    progress.erase(stopped ? 2 : 0);
    report_failures(report);
    // One line, the output's whole path, for `out=$(zarvik *.mpg)` and for
    // a user who would not otherwise know where it went.
    if (report.output_in_place()) {
        put_text(stdout, output_path_line(report) + "\n");
    }
    // Returns 0 only when every input joined. A single input left out gives 1, even though the
    // output was made.
    return report.everything_joined() ? 0 : 1;
}

}  // namespace zarvik
