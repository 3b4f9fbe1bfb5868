// The run's side of a notification: starts the notifier, a process that holds
// nothing of the run, and waits a moment for its word.
#include "front/posix/desktop_notification.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "front/command_line_words.h"
#include "front/posix/running_program.h"
#include "front/say.h"
#include "join/copy.h"

extern char** environ;

namespace zarvik {
namespace {

// All the run waits for the notifier's word: a bus or a server that does not
// answer costs it no more. The notifier has to have said it a little before.
constexpr std::chrono::milliseconds kWaitForNotifier{1000};
constexpr std::chrono::milliseconds kTimeToSay{100};

// Marks every descriptor above standard error close-on-exec: the notifier
// keeps none of the run's pipes, files or sockets.
void close_others_on_exec() {
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3, last = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < last && fd < 65536; ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Copies the program's file into memory: a process run from the copy keeps
// no file of the program's file system open or mapped (a USB stick it is on
// can be unmounted). -1 when it cannot be had.
int copy_in_memory(int program) {
    const int copy = memfd_create(kNotifierName, MFD_CLOEXEC);
    if (copy < 0) return -1;
    char buffer[16384];
    for (off_t at = 0;;) {
        const ssize_t got = pread(program, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return copy;
        if (got < 0) break;
        if (write_all(copy, std::span<const char>(buffer, static_cast<std::size_t>(got))).error != 0) {
            close(copy);
            return -1;
        }
        at += got;
    }
    close(copy);
    return -1;
}

void tell(int channel, const std::string& text) { write_all(channel, text); }

// In the forked child: becomes the notifier, with no terminal, the root
// folder as its working folder, /dev/null for standard input and error, and
// `channel` for its standard output.
[[noreturn]] void become_notifier(int program, int channel, char* const* argv) {
    setsid();
    if (chdir("/") != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(channel, STDOUT_FILENO) < 0 ||
        dup2(null, STDERR_FILENO) < 0)
        _exit(127);
    close_others_on_exec();
    const int copy = copy_in_memory(program);
    if (copy >= 0) fexecve(copy, argv, environ);
    // No copy (memfd refused): the program's own file still does the work.
    fexecve(program, argv, environ);
    tell(STDOUT_FILENO, notifier_not_started(std::strerror(errno)));
    _exit(127);
}

// What the notifier said before it closed its standard output, or by
// `deadline`; `ended` tells which.
std::string word_from(int channel, std::chrono::steady_clock::time_point deadline, bool& ended) {
    std::string said;
    ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) return said;
        pollfd wait{.fd = channel, .events = POLLIN, .revents = 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return said;
        char buffer[4096];
        const ssize_t got = read(channel, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
            return said;
        }
        said.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

bool notification_wanted() {
    if (isatty(STDERR_FILENO)) return false;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') return false;
    // A run from a terminal whose standard error was sent elsewhere still
    // has the terminal: the user chose where its words go.
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        close(terminal);
        return false;
    }
    return true;
}

bool show_notification(const NotificationText& text, const std::string& output_path) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitForNotifier;
    // Everything the notifier needs, in its arguments: it shares no memory
    // with the run.
    const auto notifier_deadline =
        std::chrono::duration_cast<std::chrono::milliseconds>((deadline - kTimeToSay).time_since_epoch());
    std::vector<std::string> arguments = {kNotifierName,
                                          output_path,
                                          text.summary,
                                          text.body,
                                          text.output_made ? "made" : "not made",
                                          text.failed ? "failed" : "fine",
                                          std::to_string(notifier_deadline.count())};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const int program = open_running_program();
    if (program < 0) {
        say(no_notification(std::string("the program's own file: ") + std::strerror(errno)));
        return false;
    }
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        say(no_notification(std::string("pipe: ") + std::strerror(errno)));
        close(program);
        return false;
    }
    std::fflush(nullptr);
    const pid_t notifier = fork();
    if (notifier == 0) become_notifier(program, channel[1], argv.data());
    const int fork_error = errno;
    close(program);
    close(channel[1]);
    if (notifier < 0) {
        close(channel[0]);
        say(no_notification(std::string("fork: ") + std::strerror(fork_error)));
        return false;
    }
    bool ended = false;
    const std::string said = word_from(channel[0], deadline, ended);
    close(channel[0]);
    if (said == kNotificationShown) return true;
    if (!ended) kill(notifier, SIGKILL);  // it would have said by now: what it waits for is not coming
    say(no_notification(!said.empty() ? said : ended ? notifier_said_nothing() : notifier_too_slow()));
    return false;
}

}  // namespace zarvik
