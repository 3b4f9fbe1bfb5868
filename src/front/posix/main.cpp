// Start-up: the command line goes to Form1; with none, the drop window opens.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include "front/command_line.h"
#include "front/command_line_words.h"
#include "front/executable_path.h"
#include "front/form1.h"
#include "front/notification_text.h"
#include "front/posix/desktop_notification.h"
#include "front/posix/stop_signals.h"
#include "front/posix/window_module.h"
#include "front/progress_line.h"
#include "front/say.h"
#include "front/start_up.h"

namespace {

// A command-line run's outcome, besides the lines on standard error: the
// output's path, progress on a terminal, and a notification where nobody
// reads a terminal. With no arguments, the window.
int start(int argc, char** argv, const std::string& executable) {
    zarvik::Form1 form;
    const bool notifying = argc > 1 && zarvik::notification_wanted();

    // The window has its own ways to stop a join; a command-line run stops
    // at Ctrl+C, a closed terminal or a kill by saying what became of it.
    if (argc > 1) zarvik::catch_stop_signals();
    zarvik::ProgressLine progress(stderr);
    const auto load = zarvik::start_up(
        form, zarvik::command_line_from_arguments(argc, argv), executable,
        zarvik::stopping_at_signal(isatty(STDERR_FILENO) ? progress.hook() : zarvik::JoinProgressHook{}));
    if (load.show_window) return zarvik::run_window(form.OutputFolder, argc, argv);
    if (!load.joined) {
        if (zarvik::stop_signal() != 0) zarvik::end_by_signal(zarvik::stop_signal());
        return load.exit_status;
    }

    const int exit_status = zarvik::end_command_line_join(load.report, progress, zarvik::stop_signal() != 0);
    if (zarvik::stop_signal() != 0) zarvik::end_by_signal(zarvik::stop_signal());
    if (notifying) zarvik::show_notification(zarvik::notification_text(load.report), load.report.output_path);
    return exit_status;
}

int run(int argc, char** argv) {
    // A file-size limit should make a write fail (and be reported), not kill
    // the program with the output half done.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);

    const std::string executable = zarvik::running_executable_path();
    if (executable.empty()) {
        zarvik::say_about("/proc/self/exe", std::strerror(errno));
        return 1;
    }
    return start(argc, argv, executable);
}

// Memory kept back for saying that memory ran out. The C++ library sets aside
// room for throwing such a failure before main, and a start with just too
// little memory gets none; the first allocation that failed could then not
// even be thrown, and the program would abort without a word. The first
// failure frees this, so that it can be thrown, caught and said.
void* kept_back = nullptr;

void give_back_kept_memory() {
    std::free(kept_back);
    kept_back = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

}  // namespace

int main(int argc, char** argv) {
    // malloc, not new (std::nothrow): that one throws inside, and throwing is
    // just what may be impossible here.
    kept_back = std::malloc(64 * 1024);
    if (kept_back == nullptr) {
        zarvik::say(zarvik::kOutOfMemory);
        return 1;
    }
    std::set_new_handler(give_back_kept_memory);
    // Caught here, the failure unwinds the join on its way: its unnamed or
    // temporary output goes, and an earlier output stays where it was.
    try {
        // The notifier a run started, from its copy of the program.
        if (argc > 0 && std::strcmp(argv[0], zarvik::kNotifierName) == 0) return zarvik::run_notifier(argc, argv);
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        zarvik::say(zarvik::kOutOfMemory);  // said without asking for memory
    } catch (const std::exception& failure) {
        zarvik::say(failure.what());
    }
    return 1;
}
