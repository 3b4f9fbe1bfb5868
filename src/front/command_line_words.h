// The words of a command-line run that are not about a join's outcome (those
// stand in report_words.h and join_outcome.h): options, start-up, loading the
// window, the desktop notification. Each is a line for say(), without the
// program's name; names in them are shown with shown_name().
#pragma once

#include <string>
#include <vector>

#include "front/path_list.h"

namespace zarvik {

// --help's text and --version's, whole lines.
std::string usage_text();
std::string version_text();

std::string no_files_after_dashes();

// The lists of paths (--files-from LIST; "-" is standard input).
std::string files_from_needs_a_list();
std::string null_needs_files_from();
// Why the list `list` was not used: "LIST: REASON; nothing joined".
std::string bad_list(const std::string& list, const PathListRead& read);
// Lists that named no path, with no path besides them.
std::string lists_name_no_file(const std::vector<std::string>& lists);
std::string no_display();
// Windows: a file name pattern that matched nothing, and a program that
// cannot find its own path.
std::string no_file_matches();
std::string own_path_unknown(const std::string& reason);
// Said where no memory is left to make a text with.
inline constexpr const char* kOutOfMemory = "out of memory";

// Loading the window module.
std::string window_not_loaded(const std::string& why);
std::string window_not_trusted(const std::string& problem);
// `module_build` is "" for a module that names no build.
std::string window_of_another_build(const std::string& module_build, const std::string& program_build);

// The Windows window that shows a join of the command line's.
std::string drag_and_drop_unavailable();
std::string window_not_made(const std::string& reason);
std::string join_not_started();

// The desktop notification of a run without a terminal, and why it is missing.
std::string no_notification(const std::string& why);
std::string notifier_not_started(const std::string& why);
std::string notifier_said_nothing();
std::string notifier_too_slow();
std::string session_bus_did_not_answer();
std::string session_bus_failed(const std::string& reason);
std::string notification_server_did_not_answer();
std::string notification_server_refused();

// "FOLDER: no program to open the folder with"
std::string no_program_to_open_folder(const std::string& folder);

}  // namespace zarvik
