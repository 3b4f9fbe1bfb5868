// Windows start-up: the text after the program's name, split by the system's
// argument rules, goes to Form1; with none, the drop window opens.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "front/command_line.h"
#include "front/executable_path.h"
#include "front/form1.h"
#include "front/program_options.h"
#include "front/start_up.h"
#include "front/win32/console.h"
#include "front/win32/drop_window.h"
#include "join/system_error.h"
#include "join/windows/wide_path.h"

// A window program: mingw's WinMain calls main. The arguments it would pass
// are not used: the text after the program's name is taken from the whole
// command line, which keeps it exactly as the parent wrote it.
namespace {

int run() {
    const std::string whole_line = zarvik::narrow(GetCommandLineW());
    zarvik::CommandLine command_line = zarvik::command_line_from_text(zarvik::text_after_program_name(whole_line));
    const bool messages_read = command_line.empty || zarvik::use_parent_console();

    const std::string executable = zarvik::running_executable_path();
    if (executable.empty()) {
        std::fprintf(stderr, "zarvik: the program's own path: %s\n",
                     zarvik::system_error_text(static_cast<int>(GetLastError())).c_str());
        return 1;
    }
    zarvik::Form1 form;
    if (!messages_read) {
        // Nobody would read a line on standard error: the window shows the
        // join and its outcome instead.
        zarvik::CommandLine paths = command_line;
        if (zarvik::take_option(paths, zarvik::something_at) == zarvik::StartRequest::Run && !paths.empty) {
            form.Form_Load(zarvik::CommandLine{.empty = true, .paths = {}}, executable);
            return zarvik::run_drop_window_joining(form, std::move(paths.paths));
        }
    }
    const auto load = zarvik::start_up(form, std::move(command_line), executable);
    if (!load.show_window) return load.exit_status;
    zarvik::leave_own_console();
    return zarvik::run_drop_window(form);
}

}  // namespace

int main() {
    // Caught here, the failure unwinds the join on its way: its unnamed or
    // temporary output goes, and an earlier output stays where it was.
    try {
        return run();
    } catch (const std::bad_alloc&) {
        std::fputs("zarvik: out of memory\n", stderr);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zarvik: %s\n", failure.what());
    }
    return 1;
}
