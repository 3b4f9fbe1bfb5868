// The progress of a long command-line join, on one line of a terminal's
// standard error that is written over in place and erased when the join ends.
// A join shorter than about a second shows nothing at all.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "join/join_engine.h"

namespace zarvik {

// "zarvik: joining file 3 of 10 (45%)"
std::string progress_text(const JoinProgress& progress);

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Shows on `terminal` (not owned), from now on, by the time `clock` gives.
    explicit ProgressLine(std::FILE* terminal, Clock clock = std::chrono::steady_clock::now);
    ~ProgressLine() { erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // For the engine: shows each step (a few times a second at most) and
    // never abandons the join.
    JoinProgressHook hook();
    void update(const JoinProgress& progress);
    // Leaves the line empty, the cursor at its start, for what is said next;
    // `echoed` more columns for what the terminal echoed after the text (the
    // "^C" of Ctrl+C).
    void erase(std::size_t echoed = 0);

private:
    std::FILE* terminal_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_shown_{};
    std::size_t shown_length_ = 0;  // of the text on the line now; 0: nothing shown
};

}  // namespace zarvik
