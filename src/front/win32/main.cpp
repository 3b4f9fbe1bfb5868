// Windows start-up: the text after the program's name, split by the system's
// argument rules, goes to Form1; with none, the drop window opens.
#include <windows.h>

#include <cstdio>
#include <string>

#include "front/command_line.h"
#include "front/executable_path.h"
#include "front/form1.h"
#include "front/program_options.h"
#include "front/win32/console.h"
#include "front/win32/drop_window.h"
#include "front/win32/shortcut.h"
#include "join/system_error.h"
#include "join/windows/wide_path.h"

// A window program: mingw's WinMain calls main. The arguments it would pass
// are not used: the text after the program's name is taken from the whole
// command line, which keeps it exactly as the parent wrote it.
int main() {
    const std::string whole_line = zarvik::narrow(GetCommandLineW());
    zarvik::CommandLine command_line = zarvik::command_line_from_text(zarvik::text_after_program_name(whole_line));
    if (!command_line.empty) zarvik::use_parent_console();

    const std::string executable = zarvik::running_executable_path();
    if (executable.empty()) {
        std::fprintf(stderr, "zarvik: the program's own path: %s\n",
                     zarvik::system_error_text(static_cast<int>(GetLastError())).c_str());
        return 1;
    }
    switch (zarvik::take_option(command_line, zarvik::something_at)) {
        case zarvik::StartRequest::Help: zarvik::print_usage(stdout); return 0;
        case zarvik::StartRequest::Version: zarvik::print_version(stdout); return 0;
        case zarvik::StartRequest::NoFiles:
            std::fputs("zarvik: no files after --\n", stderr);
            zarvik::print_usage(stderr);
            return 1;
        case zarvik::StartRequest::Run: break;
    }
    // Send To and a command line typed by hand may name shortcuts.
    if (!command_line.empty && SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        command_line.paths = zarvik::with_shortcuts_followed(std::move(command_line.paths));
    zarvik::Form1 form;
    const auto load = form.Form_Load(command_line, executable);
    if (!load.show_window) return load.exit_status;
    return zarvik::run_drop_window(form);
}
