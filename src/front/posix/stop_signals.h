// Ctrl+C, a terminal that closes, or a polite kill mid-join: the join is
// abandoned at its next step (nothing appears under the output's name, an
// earlier output of that name stays), the run says so, and it ends by the
// same signal, so that its caller sees it was stopped (status 128 + signal).
#pragma once

#include "join/join_engine.h"

namespace zarvik {

// From now on SIGINT, SIGTERM and SIGHUP are noted instead of ending the
// program at once.
void catch_stop_signals();

// The stop signal noted, or 0.
int stop_signal();

// `hook` as it was, except that it abandons the join once a stop signal is noted;
// without a hook, one that only asks whether to go on (GoOnCheck).
JoinProgressHook stopping_at_signal(JoinProgressHook hook);

// Ends the program by `signal`, as if it had never been caught.
[[noreturn]] void end_by_signal(int signal);

}  // namespace zarvik
