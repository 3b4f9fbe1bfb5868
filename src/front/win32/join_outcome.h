// How a drop ended, in words for the Windows window: a short line for its
// tooltip and, when something was left out or deserves a warning, the text
// of a dialog. Made from the engine's report.
#pragma once

#include <string>

#include "join/join_engine.h"

namespace zarvik {

struct JoinOutcome {
    bool output_made = false;
    bool failed = false;  // something was not joined, or no output was made
    std::string summary;  // one line: what became of the drop
    std::string details;  // what a dialog says; "" when the summary is all there is to say
};

JoinOutcome outcome_of(const JoinReport& report);

}  // namespace zarvik
