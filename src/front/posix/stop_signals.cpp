#include "front/posix/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <utility>

namespace zarvik {
namespace {

volatile sig_atomic_t noted_signal = 0;

void note(int signal) { noted_signal = signal; }

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting on a slow disk or a pipe returns, and the
    // join sees the signal at its next step.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int stop_signal() { return noted_signal; }

JoinProgressHook stopping_at_signal(JoinProgressHook hook) {
    if (!hook) return GoOnCheck{[] { return noted_signal == 0; }};
    return [hook = std::move(hook)](const JoinProgress& progress) {
        if (noted_signal != 0) return false;
        return hook(progress);
    };
}

void end_by_signal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached unless the signal is ignored from outside
}

}  // namespace zarvik
