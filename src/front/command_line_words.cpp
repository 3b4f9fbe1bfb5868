#include "front/command_line_words.h"

#include "front/say.h"

namespace zarvik {

std::string no_files_after_dashes() { return "no files after --"; }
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
