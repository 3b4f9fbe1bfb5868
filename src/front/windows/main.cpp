// Windows start-up: the text after the program's name, split by the system's
// argument rules, goes to Form1; with none, the drop window opens.
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "front/command_line.h"
#include "front/command_line_words.h"
#include "front/executable_path.h"
#include "front/form1.h"
#include "front/program_options.h"
#include "front/progress_line.h"
#include "front/report_words.h"
#include "front/say.h"
#include "front/start_up.h"
#include "front/say.h"
#include "front/text_out.h"
#include "front/win32/drop_window.h"
#include "front/windows/console.h"
#include "front/windows/shortcut.h"
#include "front/windows/wildcards.h"
#include "join/system_error.h"
#include "windows/wide_path.h"

// A window program: mingw's WinMain calls main. The arguments it would pass
// are not used: the text after the program's name is taken from the whole
// command line, which keeps it exactly as the parent wrote it.
namespace {

int run() {
    const std::string whole_line = zarvik::narrow(GetCommandLineW());
    const std::string_view text = zarvik::text_after_program_name(whole_line);
    const zarvik::ExpandedArguments arguments =
        zarvik::expand_file_name_patterns(zarvik::split_command_line_arguments(text));
    // Send To, a drop on the program's icon and a command line typed by hand
    // may name shortcuts: followed on every way in, before anything is joined.
    zarvik::FollowedShortcuts followed;
    if (!text.empty() && SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        followed = zarvik::with_shortcuts_followed(arguments.paths);
    else
        followed.paths = arguments.paths;
    zarvik::CommandLine command_line{.empty = text.empty(), .paths = followed.paths, .listed = {}};
    const bool messages_read = command_line.empty || zarvik::use_parent_console();

    const std::string executable = zarvik::running_executable_path();
    if (executable.empty()) {
        zarvik::say(zarvik::own_path_unknown(zarvik::system_error_text(static_cast<int>(GetLastError()))));
        return 1;
    }
    zarvik::Form1 form;
    if (!messages_read) {
        // Nobody would read a line on standard error: the window shows the
        // join and its outcome instead. A pattern that matched nothing goes
        // too, to be named as not found.
        zarvik::CommandLine paths{.empty = command_line.empty, .paths = command_line.paths, .listed = {}};
        paths.paths.insert(paths.paths.end(), arguments.unmatched.begin(), arguments.unmatched.end());
        const zarvik::StartOptions options = zarvik::take_options(paths, zarvik::something_at);
        if (options.request == zarvik::StartRequest::Run && !paths.empty) {
            // A list that cannot be used has only an exit status to say it
            // with: the window shows joins, not start-up errors.
            if (!zarvik::add_listed_paths(options, paths)) return 1;
            for (std::size_t i = 0; i < paths.listed.count(); ++i) paths.paths.emplace_back(paths.listed.at(i));
            paths.listed.clear();
            form.Form_Load(zarvik::CommandLine{.empty = true, .paths = {}, .listed = {}}, executable);
            return zarvik::run_drop_window_joining(form, std::move(paths.paths), std::move(followed.not_joined));
        }
    }
    // A pattern cannot be a file's name: one that matches nothing is said,
    // and the run fails, rather than the pattern being taken for a name.
    for (const std::string& pattern : arguments.unmatched) zarvik::say_about(pattern, zarvik::no_file_matches());
    for (const std::string& item : followed.not_joined) zarvik::say(item);
    const bool left_out = !arguments.unmatched.empty() || !followed.not_joined.empty();
    if (left_out && command_line.paths.empty()) {
        zarvik::say(zarvik::nothing_joined(zarvik::folder_of(executable) + zarvik::output_file_name(std::time(nullptr))));
        return 1;
    }
    zarvik::ProgressLine progress(stderr);
    const auto load = zarvik::start_up(form, std::move(command_line), executable,
                                       zarvik::error_stream_is_console() ? progress.hook() : zarvik::JoinProgressHook{});
    if (load.show_window) {
        zarvik::leave_own_console();
        return zarvik::run_drop_window(form);
    }
    if (!load.joined) return load.exit_status;

    const int exit_status = zarvik::end_command_line_join(load.report, progress);
    return left_out ? 1 : exit_status;
}

}  // namespace

int main() {
    // Caught here, the failure unwinds the join on its way: its unnamed or
    // temporary output goes, and an earlier output stays where it was.
    try {
        return run();
    } catch (const std::bad_alloc&) {
        zarvik::say(zarvik::kOutOfMemory);
    } catch (const std::exception& failure) {
        zarvik::say(failure.what());
    }
    return 1;
}
