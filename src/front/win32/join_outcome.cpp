/*
 * Turns the engine's report into the drop's words: a one-line summary and, when needed, the text
 * of a dialog. One pass over the inputs counts joined files and their total size, and collects a
 * line for each input left out and each joined input whose clip format draws a warning. Then one
 * account of what became of the output is chosen.
 */
#include "front/win32/join_outcome.h"

#include <cctype>

#include "front/report_words.h"
#include "join/system_error.h"

namespace zarvik {
namespace {

std::string files(int count) { return count == 1 ? "1 file" : std::to_string(count) + " files"; }

// Divides by 1024 until below 1024 or at TB. Bytes are shown whole and larger units with one
// decimal: 1536 gives "1.5 KB", 500 gives "500 bytes".
std::string size_in_words(std::uint64_t bytes) {
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes);
    int unit = 0;
    while (size >= 1024 && unit < 4) size /= 1024, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", size, units[unit]);
    return text;
}

// With no separator, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the
// name.
std::string name_of(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

}  // namespace

JoinOutcome outcome_of(const JoinReport& report) {
    JoinOutcome outcome;
    outcome.output_made = report.output_in_place();
    const std::string output = name_of(report.output_path);
    int joined = 0;
    std::uint64_t size = 0;
    std::string not_joined;
    std::string warnings;
    // Inputs never attempted are neither counted nor listed; any other status but Joined gets a
    // line with its reason.
    for (const InputReport& input : report.inputs) {
        if (input.status == InputStatus::Joined) {
            ++joined;
            size += input.size;
            if (input.format != ClipFormat::Other)
                warnings += input.path + ": " + clip_format_warning(input.format) + "\n";
        } else if (input.status != InputStatus::NotAttempted) {
            not_joined += input.path + ": " + not_joined_reason(report, input) + "\n";
        }
    }

    // A drop counts as failed when any input was left out, even if output was made.
    outcome.failed = !not_joined.empty() || !outcome.output_made;
    std::string what_became;
    std::string set_aside = set_aside_sentence(report);
    std::string set_aside_said = set_aside;
    // The set-aside sentence comes lower-case after "; " in the summary, and capitalized where it
    // begins a sentence of the dialog.
    if (!set_aside_said.empty()) set_aside_said[0] = static_cast<char>(std::toupper(set_aside_said[0]));
    // The branches are tried in order, so output made wins over set_aside, abandoned and an output
    // error.
    if (outcome.output_made) {
        outcome.summary = "Joined " + files(joined) + " into " + output + " (" + size_in_words(size) + ")";
        what_became = output + " was made from " + (not_joined.empty() ? "all " : "the rest, ") + files(joined) + " (" +
                      size_in_words(size) + "), beside the program.";
        if (!set_aside.empty()) {
            outcome.summary += "; " + set_aside;
            what_became += " " + set_aside_said + ".";
        }
    } else if (report.set_aside) {
        outcome.summary = "Joined " + files(joined) + " (" + size_in_words(size) + "); " + set_aside;
        what_became = set_aside_said + ".";
    } else if (report.abandoned) {
        outcome.summary = "Join abandoned: no output made";
        what_became = "The join was abandoned: " + output + " was not made.";
    } else if (report.output_error != 0) {
        const std::string reason = system_error_text(report.output_error);
        outcome.summary = "No output made: " + reason;
        what_became =
            report.output_path + " could not be made: " + reason + ". An earlier file of that name is as it was.";
    } else {
        outcome.summary = "Nothing joined: no output made";
        what_became =
            "Nothing could be joined, so no output was made; an earlier " + output + ", if any, is as it was.";
    }
    // Only full success leaves details empty; otherwise the dialog lists left-out files, then
    // warnings, then what became of the output.
    if (not_joined.empty() && warnings.empty() && outcome.output_made) return outcome;
    if (!not_joined.empty()) outcome.details += "Not joined:\n" + not_joined + "\n";
    if (!warnings.empty()) outcome.details += "Joined, but a player may stop at the end of these:\n" + warnings + "\n";
    outcome.details += what_became;
    return outcome;
}

}  // namespace zarvik
