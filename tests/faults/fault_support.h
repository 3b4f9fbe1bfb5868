// What the fault tests share beyond the common test support: big files made
// fast, outputs compared without loading them whole, a watchdog that turns a
// hung program into a failure, and the checks every fault ends with.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace zarvik::faults {

// ZARVIK_LONG_FAULTS=1 asks for the long runs: more kill points, more rounds.
bool long_run();

// `size` bytes that differ with `seed`, written without holding them in memory.
void write_pattern_file(const std::string& path, std::uint64_t size, std::uint64_t seed);
std::uint64_t file_size(const std::string& path);

// Whether `file` holds exactly the bytes of `parts`, one after the other.
::testing::AssertionResult holds_concatenation(const std::string& file, const std::vector<std::string>& parts);

using testing::outputs_in;
// Anything in the program's folder that is neither the program, its window
// module, an output nor this user's trash (made there when the folder is the
// top of a file system other than the home trash's): a temporary left
// behind, most likely.
std::vector<std::string> leftovers_in(const std::string& folder);
// Puts the last writing of every temporary in `folder` two hours back, as if
// the run that left it had died long ago: a run leaves a recent one alone
// where some processes cannot be looked at (it may be a live run's).
void age_temporaries(const std::string& folder);
// ".Trash-UID": the trash of this user at the top of a file system.
std::string own_trash_name();

// The files in the trash of this test process's runs (testing::trash_folder()),
// as full paths, and emptying it.
std::vector<std::string> files_in_trash();
void empty_trash();
// The .trashinfo of a file in that trash.
std::string trash_info_of(const std::string& trashed);
// Whether `info` is a .trashinfo that puts a file back at `path` (as it
// stands there, percent-encoded), deleted at a time such as 2026-12-14T01:42:07.
bool is_trash_info_for(const std::string& info, const std::string& path);

// "mpg-HHMM.mpg" for now.
std::string output_name_now();

// The file system type of `path` (statfs f_type), and whether two paths are on
// different file systems.
long file_system_type(const std::string& path);
bool on_different_file_systems(const std::string& a, const std::string& b);

// Why a program run as `user` could not reach `path` (every folder above it
// searchable), or "" when it can.
std::string unreachable_by_others(const std::string& path);

// Kills every child of this process if it is still alive after `limit`, so that
// a program that hangs fails the test instead of stalling the suite. The
// limit is generous: it only tells a hang from a slow machine.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool stop_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Whether a file comes to be at `path` within `limit` (polled).
bool appears_within(const std::string& path, std::chrono::seconds limit);

// Sets `options` up to run the program with the fault-injection preload
// (fault_injection.cpp) and its ZARVIK_FAULT_... `settings`.
void inject_faults(testing::RunOptions& options, const std::vector<std::string>& settings);

// "zarvik: PATH: REASON\n".
std::string failure_line(const std::string& path, const std::string& reason);

}  // namespace zarvik::faults
