#include "front/join_outcome.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "front/executable_path.h"
#include "front/report_words.h"
#include "front/say.h"
#include "join/system_error.h"

namespace zarvik {

namespace {

const char* const kIdleTip = "Drop video clips here to join them";
const char* const kBusyTip = "A join is running: drop more clips when it is done";
const char* const kNotJoinedHeading = "Not joined";
const char* const kWarningsHeading = "Joined, but not likely to play in the output";

std::string files(int count) { return count == 1 ? "1 file" : std::to_string(count) + " files"; }

// "both files", "all 3 files": every file of the drop.
std::string all_files(int count) {
    if (count == 1) return "1 file";
    return count == 2 ? "both files" : "all " + std::to_string(count) + " files";
}

// The folder an output is in, as a file manager shows it: without its
// trailing separator, unless that is all there is ("/", "C:\").
std::string shown_folder(const std::string& folder) {
    if (folder.size() <= 1 || folder[folder.size() - 2] == ':') return folder;
    return folder.substr(0, folder.size() - 1);
}

std::string lines(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "\n") + item;
    return text;
}

// Said of an output that was not made: whatever stood under its name before
// stands there still.
std::string earlier_untouched(const std::string& name) { return "Any earlier " + name + " is untouched."; }

// The headline of a join whose own output lost the name to another: where
// the user finds it.
std::string own_output_set_aside(const SetAsideOutput& aside) {
    if (aside.place == SetAsidePlace::Trash) return "The output went to " + trash_place(aside.path);
    return "The output is kept as " + shown_name(aside.path.substr(aside.path.find_last_of("/\\") + 1));
}

// A notification shows a few lines (dunst cuts a body after six), and its
// body goes to the notifier as one argument: a few items are shown, the rest
// counted.
constexpr std::size_t kItemsShown = 3;
// An item longer than this (a path deep in folders) keeps its start and its
// end, where the file's name and the reason are.
constexpr std::size_t kItemBytes = 240;

// Where a cut at `at` falls on a character's start, not inside its bytes.
std::size_t character_start(const std::string& text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

std::string bounded(const std::string& item) {
    if (item.size() <= kItemBytes) return item;
    const std::size_t head = character_start(item, kItemBytes / 2);
    const std::size_t tail = character_start(item, item.size() - kItemBytes / 2);
    return item.substr(0, head) + "\u2026" + item.substr(tail);
}

// "\n\nHEADING:\nA\nB\nC\nand 12 more": the first few items; one more is
// shown rather than counted.
std::string first_few(const char* heading, const std::vector<std::string>& items) {
    if (items.empty()) return "";
    std::string text = std::string("\n\n") + heading + ":";
    const std::size_t shown = items.size() <= kItemsShown + 1 ? items.size() : kItemsShown;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + a string.
    for (std::size_t i = 0; i < shown; ++i) text.append("\n").append(bounded(items[i]));
    if (shown < items.size()) text.append("\nand ").append(std::to_string(items.size() - shown)).append(" more");
    return text;
}

}  // namespace

std::string not_a_local_file(const std::string& item) { return shown_name(item) + ": not a local file"; }

std::string size_in_words(std::uint64_t bytes) {
    // Thousands, as the units' names mean them (and as disks are sold and
    // most Linux file managers count): "1.5 kB" is 1500 bytes, never 1536.
    const char* const units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    double size = static_cast<double>(bytes);
    int unit = 0;
    // 999,999 bytes is "1.0 MB", not "1000.0 kB".
    while ((size >= 999.95 || unit == 0) && unit < 6) size /= 1000, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

std::string where_outputs_go(const JoinReport& report) {
    // A disk that fails and is made read-only during the join says "not
    // allowed" too; moving the program would not help there.
    if (!report.output_not_begun || !is_not_allowed(report.output_error)) return "";
    return "Outputs go beside the program, in " + shown_name(shown_folder(folder_of(report.output_path))) +
           ", where writing is not allowed: move the program to a folder of yours, such as your Videos folder, "
           "and run it from there.";
}

JoinOutcome outcome_of(const JoinReport& report, const std::vector<std::string>& not_joined_items) {
    JoinOutcome outcome;
    outcome.output_path = report.output_path;
    const std::string folder = folder_of(report.output_path);
    outcome.output_name = report.output_path.compare(0, folder.size(), folder) == 0
                              ? report.output_path.substr(folder.size())
                              : report.output_path;
    outcome.output_made = report.output_in_place();
    const std::string name = shown_name(outcome.output_name);

    int joined = 0;
    for (const InputReport& input : report.inputs) {
        if (input.status == InputStatus::Joined) {
            ++joined;
            outcome.output_size += input.size;
            outcome.joined.push_back(JoinedInput{std::string(input.path), input.size});
            if (input.format != ClipFormat::Other)
                outcome.warnings.push_back(shown_name(input.path) + ": " + clip_format_warning(input.format));
        } else if (input.status != InputStatus::NotAttempted) {
            outcome.not_joined.push_back(shown_name(input.path) + ": " + not_joined_reason(report, input));
        }
    }
    outcome.not_joined.insert(outcome.not_joined.end(), not_joined_items.begin(), not_joined_items.end());
    outcome.failed = !outcome.not_joined.empty() || !outcome.output_made;

    const std::string size = size_in_words(outcome.output_size);
    // Where a finished output went that is not under the output's name, as a
    // clause of the summary and as a sentence of its own.
    const std::string set_aside = set_aside_sentence(report);
    std::string set_aside_said = set_aside;
    if (!set_aside_said.empty()) set_aside_said[0] = static_cast<char>(std::toupper(set_aside_said[0]));
    if (outcome.output_made) {
        outcome.summary = "Joined " + files(joined) + " into " + name + " (" + size + ")";
        outcome.what_became = name + " was made from " +
                              (outcome.not_joined.empty() ? all_files(joined) : "the rest, " + files(joined)) + " (" +
                              size + "), in " + shown_name(shown_folder(folder)) + ".";
        if (!set_aside.empty()) {
            outcome.summary += "; " + set_aside;
            outcome.what_became += " " + set_aside_said + ".";
        }
    } else if (report.set_aside) {
        outcome.summary = "Joined " + files(joined) + " (" + size + "); " + set_aside;
        outcome.what_became = set_aside_said + ".";
    } else if (report.abandoned) {
        outcome.summary = "Join abandoned: no output made";
        outcome.what_became = "The join was abandoned: " + name + " was not made.";
    } else if (report.output_error != 0) {
        const std::string reason = system_error_text(report.output_error);
        outcome.summary = "No output made: " + reason;
        // Whether an earlier file of that name is there is not known here:
        // only that it was not touched.
        outcome.what_became =
            shown_name(outcome.output_path) + " could not be made: " + reason + ". " + earlier_untouched(name);
        const std::string advice = where_outputs_go(report);
        if (!advice.empty()) outcome.what_became += "\n\n" + advice;
    } else {
        outcome.summary = "Nothing joined: no output made";
        outcome.what_became = "Nothing could be joined, so no output was made. " + earlier_untouched(name);
    }
    // Two drops in one minute: the second one's output took the name, which
    // a plain mark of success would not tell apart from a first join.
    if (outcome.output_made && report.set_aside && !outcome.needs_telling())
        outcome.notice = name + " replaced an earlier one of the same minute: the earlier one " +
                         set_aside_where(*report.set_aside) + ".";
    if (!outcome.output_made && report.set_aside)
        outcome.headline = own_output_set_aside(*report.set_aside);
    else if (!outcome.output_made)
        outcome.headline = "No output was made";
    else if (outcome.failed)
        outcome.headline = "Not everything was joined";
    else if (!outcome.warnings.empty())
        outcome.headline = "Joined, with a warning";
    return outcome;
}

std::string window_tip(bool joining, const JoinOutcome* last) {
    if (joining) return kBusyTip;
    if (last == nullptr) return kIdleTip;
    if (last->output_made) return last->summary + "\nDouble-click to show it in its folder\n" + kIdleTip;
    return last->summary + "\n" + kIdleTip;
}

std::string busy_tip() { return kBusyTip; }

std::string dialog_text(const JoinOutcome& outcome) {
    std::string text;
    if (!outcome.not_joined.empty()) text += std::string(kNotJoinedHeading) + ":\n" + lines(outcome.not_joined) + "\n\n";
    if (!outcome.warnings.empty())
        text += std::string(kWarningsHeading) + ":\n" + lines(outcome.warnings) + "\n\n";
    return text + outcome.what_became;
}

std::string brief_text(const JoinOutcome& outcome) {
    return outcome.what_became + first_few(kNotJoinedHeading, outcome.not_joined) +
           first_few(kWarningsHeading, outcome.warnings);
}

std::string dialog_title(const JoinOutcome& outcome) { return std::string(kWindowTitle) + ": " + outcome.headline; }

std::string show_in_folder_button() { return "Show in Folder"; }

std::string show_in_folder_question() { return "Show the output in its folder?"; }

std::string show_in_folder_item(const JoinOutcome* last) {
    if (last != nullptr && last->output_made) return "Show " + last->output_name + " in Its Folder";
    return "Show Output in Its Folder";
}

std::string keep_above_item() { return "Keep Above Other Windows"; }

std::string abandon_question() {
    return "A join is running. Stop it and close?\n\n"
           "Its output will not be made; an earlier output of the same minute stays as it is.";
}

std::string last_join_title() { return std::string(kWindowTitle) + ": Last Join"; }

std::string last_join_item() { return "Last Join..."; }

std::string last_join_button() { return "Last Join..."; }

std::string last_join_text(const JoinOutcome& outcome, bool output_there) {
    std::string text;
    if (outcome.output_made) {
        text = "Output: " + outcome.output_path + " (" + size_in_words(outcome.output_size) + ")";
        if (!output_there) text += "\n" + output_moved(outcome);
    } else {
        text = outcome.what_became;
    }
    if (!outcome.joined.empty()) {
        text += "\n\nJoined, in this order:";
        std::size_t number = 0;
        for (const JoinedInput& input : outcome.joined)
            text.append("\n").append(std::to_string(++number)).append(". ").append(input.path).append(" (")
                .append(size_in_words(input.size)).append(")");
    }
    if (!outcome.not_joined.empty()) text += "\n\n" + std::string(kNotJoinedHeading) + ":\n" + lines(outcome.not_joined);
    return text;
}

std::string play_item() { return "Play"; }

std::string output_moved(const JoinOutcome& outcome) {
    return outcome.output_name + " is no longer in " + shown_folder(folder_of(outcome.output_path)) +
           ": it was moved, renamed or deleted since it was made.";
}

std::string no_player_for(const JoinOutcome& outcome, const std::string& type) {
    return "No program is set to play " + outcome.output_name + " (" + type +
           "): choose a player for such files in your desktop's settings, or open it from your player.";
}

std::string zarvik_is_the_player(const JoinOutcome& outcome, const std::string& type) {
    return "Zarvik is the program set to open files such as " + outcome.output_name + " (" + type +
           "), and it would join it again instead of playing it: choose a player for such files in your desktop's "
           "settings, or open it from your player.";
}

std::string progress_words(std::uint64_t done, std::uint64_t total, std::chrono::steady_clock::duration elapsed) {
    std::string words = size_in_words(done) + " of " + size_in_words(total);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Less than a second in, the rate is mostly the start's own cost.
    if (seconds < 1.0 || done == 0) return words;
    const double rate = static_cast<double>(done) / seconds;
    words += ", " + size_in_words(static_cast<std::uint64_t>(rate)) + "/s";
    if (done >= total) return words;
    const auto left = static_cast<std::uint64_t>(static_cast<double>(total - done) / rate + 0.5);
    if (left < 60)
        words += ", about " + std::to_string(std::max<std::uint64_t>(left, 1)) + " s left";
    else if (left < 3600)
        words += ", about " + std::to_string((left + 30) / 60) + " min left";
    else
        words += ", about " + std::to_string(left / 3600) + " h " + std::to_string(left % 3600 / 60) + " min left";
    return words;
}

std::string window_title(bool joining, int permille) {
    if (!joining) return kWindowTitle;
    return std::to_string(std::clamp(permille, 0, 1000) / 10) + "% " + kWindowTitle;
}

std::string nothing_to_paste() {
    return "The clipboard holds no files to join: copy clips in the file manager, then paste them here.";
}

std::string clipboard_in_use() {
    return "Another program is using the clipboard: paste again in a moment.";
}

std::string window_description() {
    return std::string(kIdleTip) + ". Enter shows the output in its folder; the menu key or Shift+F10 opens the "
                                   "menu; Ctrl+V joins the files on the clipboard.";
}

}  // namespace zarvik
