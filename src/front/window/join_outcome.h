// How a drop ended, in words for the window: a short line for its tooltip,
// and, when something went wrong or deserves a warning, what a dialog says.
// Made from the engine's report and the drop's items that were not local files.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>

#include "join/join_engine.h"

namespace zarvik {

struct JoinOutcome {
    bool output_made = false;
    QString output_path;  // where it is (or would have been)
    QString output_name;  // "mpg-HHMM.mpg"
    std::uint64_t output_size = 0;
    QString headline;  // a few words for a dialog title: "No output was made"
    QString summary;         // one line: what became of the drop
    QString what_became;     // what became of the output, a sentence or two
    QStringList not_joined;  // "PATH: reason", one per item left out of the output
    QStringList warnings;    // "PATH: warning", one per input joined of a kind that does not join well
    bool failed = false;     // something was not joined, or no output was made

    // Whether the user needs more than the tooltip: something failed or warns.
    bool needs_telling() const { return failed || !warnings.isEmpty(); }
};

JoinOutcome outcome_of(const JoinReport& report, const QList<QUrl>& not_local_files = {});

// "12.3 MB" and the like.
QString size_in_words(std::uint64_t bytes);

}  // namespace zarvik
