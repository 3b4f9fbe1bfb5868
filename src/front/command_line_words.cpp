/*
 * Builds the one-line messages a command-line run prints for options, lists, window loading and
 * notifications. Most return a fixed sentence; the rest fill a caller's reason, path or build into
 * it. Names pass through shown_name, or list_name for lists, so "-" reads as standard input.
 */
#include "front/command_line_words.h"

#include "front/say.h"
#include "join/system_error.h"

namespace zarvik {
namespace {

// Shared by bad_list and lists_name_no_file, so every message about a list phrases "-" the same
// way.
std::string list_name(const std::string& list) { return list == "-" ? "standard input" : shown_name(list); }

}  // namespace

std::string usage_text() {
    // Adjacent literals join into one text ending in a newline, unlike the other messages, which
    // carry none.
    return "usage: zarvik [--] FILE...\n"
           "       zarvik [--null] --files-from LIST [FILE...]\n"
           "       zarvik              (opens the drop window)\n"
           "Joins the files byte for byte, in alphabetical order of their paths without regard\n"
           "to case, into mpg-HHMM.mpg (the hour and minute) in the folder that holds the program.\n"
           "  --help             show this and end\n"
           "  --version          show the version and end\n"
           "  --files-from LIST  join the files LIST names too, one path a line (- reads\n"
           "                     standard input); for a list longer than a command line\n"
           "  --null, -0         the paths in LIST end in a NUL byte (find -print0)\n"
           "  --                 every later argument is a file, even one named --help\n";
}

// ZARVIK_VERSION must expand to a string literal for this concatenation to compile.
std::string version_text() { return "zarvik " ZARVIK_VERSION "\n"; }

std::string no_files_after_dashes() { return "no files after --"; }
std::string files_from_needs_a_list() { return "--files-from needs a list: FILE, or - for standard input"; }
std::string null_needs_files_from() { return "--null and -0 go with --files-from"; }

std::string bad_list(const std::string& list, const PathListRead& read) {
    const std::string reason =
        read.error != 0 ? system_error_text(read.error)
                        : "line " + std::to_string(read.nul_line) +
                              " holds a NUL byte, which no path holds (for a NUL-separated list, add --null)";
    return list_name(list) + ": " + reason + "; nothing joined";
}

std::string lists_name_no_file(const std::vector<std::string>& lists) {
    std::string names;
    // The separator is added only once names is non-empty, so {"a", "-"} gives the shown name of
    // a, then ", standard input".
    for (const std::string& list : lists) names += (names.empty() ? "" : ", ") + list_name(list);
    // The verb agrees with the count: one list "names", any other count "name". An empty vector
    // gives ": name no file; nothing joined".
    return names + (lists.size() == 1 ? ": names no file" : ": name no file") + "; nothing joined";
}

std::string no_display() { return "no display to show the window on"; }
std::string no_file_matches() { return "no file matches"; }
std::string own_path_unknown(const std::string& reason) { return "the program's own path: " + reason; }

std::string window_not_loaded(const std::string& why) { return "cannot load the window: " + why; }
std::string window_not_trusted(const std::string& problem) {
    // The problem sits mid-sentence, so the caller passes it without a capital or final stop.
    return "the window is not loaded: " + problem +
           ", and code put there would run as you; only what none but you, root or the program's owner can change "
           "is loaded";
}
std::string window_of_another_build(const std::string& module_build, const std::string& program_build) {
    // An empty module_build is replaced by words, so the parentheses never come out empty.
    return "the window module is from another build (" +
           (module_build.empty() ? std::string("one that names no build") : module_build) + ") than this program (" +
           program_build + "); install the program and its window module together";
}

std::string drag_and_drop_unavailable() { return "drag and drop is not available"; }
std::string window_not_made(const std::string& reason) { return "cannot make the window: " + reason; }
std::string join_not_started() { return "the join could not be started"; }

std::string no_notification(const std::string& why) { return "no desktop notification: " + why; }
std::string notifier_not_started(const std::string& why) { return "the notifier could not be started: " + why; }
std::string notifier_said_nothing() { return "the notifier ended without a word"; }
std::string notifier_too_slow() { return "the notifier did not answer within a second"; }
std::string session_bus_did_not_answer() { return "the session bus did not answer within a second"; }
std::string session_bus_failed(const std::string& reason) { return "the session bus: " + reason; }
std::string notification_server_did_not_answer() {
    return "the notification server did not answer within a second";
}
std::string notification_server_refused() { return "the notification server showed nothing"; }

std::string no_program_to_open_folder(const std::string& folder) {
    // The folder goes through shown_name like the other names.
    return shown_name(folder) + ": no program to open the folder with";
}

}  // namespace zarvik
