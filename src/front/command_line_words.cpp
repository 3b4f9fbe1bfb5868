#include "front/command_line_words.h"

#include "front/say.h"
#include "join/system_error.h"

namespace zarvik {
namespace {

std::string list_name(const std::string& list) { return list == "-" ? "standard input" : shown_name(list); }

}  // namespace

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
    for (const std::string& list : lists) names += (names.empty() ? "" : ", ") + list_name(list);
    return names + (lists.size() == 1 ? ": names no file" : ": name no file") + "; nothing joined";
}

std::string no_display() { return "no display to show the window on"; }
std::string out_of_memory() { return "out of memory"; }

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
    return shown_name(folder) + ": no program to open the folder with";
}

}  // namespace zarvik
