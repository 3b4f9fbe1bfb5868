#include "front/start_up.h"

#include <cstdio>

#include "front/program_options.h"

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
            std::fputs("zarvik: no files after --\n", stderr);
            print_usage(stderr);
            return Form1::LoadResult{.show_window = false, .exit_status = 1, .joined = false, .report = {}};
        case StartRequest::Run:
            break;
    }
    return form.Form_Load(command_line, executable_path, progress);
}

}  // namespace zarvik
