// Helpers the tests share: temporary folders, files of known bytes, and running
// the zarvik program as a process (as another user, under a file-size limit,
// killed after a delay).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace zarvik::testing {

// The trash of the runs this test process makes ($XDG_DATA_HOME/Trash, with
// XDG_DATA_HOME set to a temporary folder of its own for the whole process).
std::string trash_folder();

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);  // fails the test if unreadable
bool exists(const std::string& path);            // lstat: a dangling link exists
std::string random_bytes(std::size_t size, std::uint32_t seed);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> folder_entries(const std::string& folder);

// The zarvik binary of this build (and its window module, where built) copied
// into `folder`, so that the program's own folder, where its output goes, is
// `folder`. Returns the program's path.
std::string install_program(const std::string& folder);

// "mpg-HHMM.mpg" names that a run started at or after `before` and ended by
// now could have used: one, or two across the turn of a minute.
std::vector<std::string> possible_output_names(std::time_t before);
// The outputs in `folder`, as full paths.
std::vector<std::string> outputs_in(const std::string& folder);
// The one output a run left in `folder` (fails the test unless exactly one).
std::string the_output_in(const std::string& folder);

struct RunOptions {
    std::string working_directory{};               // "" keeps the test's own
    std::optional<uid_t> as_user{};                // needs root; also sets group and drops supplementary groups
    std::optional<rlim_t> file_size_limit{};       // RLIMIT_FSIZE in the child
    std::optional<rlim_t> address_space_limit{};   // RLIMIT_AS in the child, in bytes
    std::optional<int> kill_after_microseconds{};  // SIGKILL after this long
    std::vector<std::string> environment{};        // "NAME=value" added to the test's own
    std::vector<std::string> unset_environment{};  // names taken out of the test's own
    std::string standard_input{};                   // what the program reads there (/dev/null when "")
};

struct RunResult {
    bool exited = false;
    int exit_status = -1;
    int signal = 0;  // the signal that ended it, if any
    std::string out;
    std::string err;
};

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});

// An unprivileged user for tests that must see permissions enforced: "nobody".
// std::nullopt when the tests do not run as root (then they already are one).
std::optional<uid_t> unprivileged_user_if_root();
// The test's own lines split off a stream of "zarvik: ..." lines.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace zarvik::testing
