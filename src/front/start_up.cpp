#include "front/start_up.h"

#include <cstdio>

#include "front/command_line_words.h"
#include "front/program_options.h"
#include "front/report_words.h"
#include "front/say.h"

namespace zarvik {

Form1::LoadResult start_up(Form1& form, CommandLine command_line, const std::string& executable_path,
                           const JoinProgressHook& progress) {
    switch (take_option(command_line, something_at)) {
        case StartRequest::Help:
            print_usage(stdout);
            return Form1::LoadResult{.show_window = false, .exit_status = 0, .joined = false, .report = {}};
        case StartRequest::Version:
            print_version(stdout);
            return Form1::LoadResult{.show_window = false, .exit_status = 0, .joined = false, .report = {}};
        case StartRequest::NoFiles:
            say(no_files_after_dashes());
            print_usage(stderr);
            return Form1::LoadResult{.show_window = false, .exit_status = 1, .joined = false, .report = {}};
        case StartRequest::Run:
            break;
    }
    return form.Form_Load(command_line, executable_path, progress);
}

int end_command_line_join(const JoinReport& report, ProgressLine& progress) {
    progress.erase();
    report_failures(report);
    // One line, the output's whole path, for `out=$(zarvik *.mpg)` and for
    // a user who would not otherwise know where it went.
    if (report.output_in_place()) {
        std::printf("%s\n", output_path_line(report).c_str());
        std::fflush(stdout);
    }
    return report.everything_joined() ? 0 : 1;
}

}  // namespace zarvik
