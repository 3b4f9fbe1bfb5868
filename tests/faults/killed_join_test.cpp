// A join killed outright (SIGKILL: no handler runs, nothing is cleaned up) at
// many points of its run: the final name must hold the previous output or the
// whole new one, never nothing, and a temporary a killed run leaves must go
// with the next run.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <utility>

#include "faults/fault_support.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

struct Placement {
    const char* name;
    const char* inputs_base;  // "" for the test's own temporary folder
    // The output's folder acts as one on a file system without O_TMPFILE, so
    // that the output is written under a temporary name.
    bool named_temporary = false;
};
std::ostream& operator<<(std::ostream& out, const Placement& placement) { return out << placement.name; }

// With the inputs beside the output the kernel copies (copy_file_range); from
// another file system the program's own read/write loop does. Where the
// output needs a temporary name, a killed run cannot help leaving it behind:
// the next run must clear it away.
class KilledJoin : public ::testing::TestWithParam<Placement> {};

TEST_P(KilledJoin, LeavesThePreviousOrTheWholeNewOutput) {
    TempFolder program_folder;
    const std::string program = install_program(program_folder.path());
    std::optional<TempFolder> other_inputs;
    std::string inputs_folder = program_folder / "in/";
    if (*GetParam().inputs_base != '\0') {
        setenv("TMPDIR", GetParam().inputs_base, 1);
        other_inputs.emplace();
        unsetenv("TMPDIR");
        inputs_folder = other_inputs->path();
        if (!on_different_file_systems(inputs_folder, program_folder.path()))
            GTEST_SKIP() << GetParam().inputs_base << " is on the same file system as " << program_folder.path();
    } else {
        ASSERT_EQ(mkdir(inputs_folder.c_str(), 0755), 0);
    }

    // ~256 MiB in inputs of uneven sizes, none a multiple of a copy step.
    const std::vector<std::uint64_t> sizes = {(80u << 20) + 7, (64u << 20) - 3, (48u << 20) + 4099, 40u << 20,
                                              (24u << 20) + 1};
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        inputs.push_back(inputs_folder + "clip" + std::to_string(i + 1) + ".mpg");
        write_pattern_file(inputs.back(), sizes[i], i + 1);
    }
    TempFolder stash;  // beside the output, so that it can be linked in
    const std::string previous = stash / "previous";
    write_pattern_file(previous, 3 << 20, 99);

    // Unkilled runs, timed: the kill points are spread over the length of the
    // quicker one (the first one may still be writing the inputs out).
    std::int64_t micros = 0;
    testing::RunResult run;
    for (int i = 0; i < 2; ++i) {
        // The two may fall in different minutes.
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        const auto start = std::chrono::steady_clock::now();
        run = run_program(program, inputs);
        const auto duration = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(run.exit_status, 0) << run.err;
        ASSERT_EQ(outputs_in(program_folder.path()).size(), 1u);
        ASSERT_TRUE(holds_concatenation(outputs_in(program_folder.path()).front(), inputs));
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
        micros = i == 0 ? took : std::min(micros, took);
    }

    const std::vector<std::string> expected_leftovers =
        other_inputs ? std::vector<std::string>{} : std::vector<std::string>{"in"};
    RunOptions options;
    if (GetParam().named_temporary) inject_faults(options, {"ZARVIK_FAULT_NO_TMPFILE=1"});
    auto temporaries = [&] {
        std::vector<std::string> found;
        for (const std::string& name : leftovers_in(program_folder.path()))
            if (name.starts_with(".zarvik-") && (name.ends_with(".part") || name.ends_with(".mpg")))
                found.push_back(name);
        return found;
    };
    // A temporary that held a whole join, kept by a later run as recovered:
    // the new output, whole, or the previous one. Takes them out of `left`.
    auto without_recovered = [&](std::vector<std::string> left) {
        std::erase_if(left, [&](const std::string& name) {
            if (name.find(" (recovered") == std::string::npos) return false;
            const std::string path = program_folder / name;
            EXPECT_TRUE(holds_concatenation(path, inputs) || holds_concatenation(path, {previous})) << name;
            return true;
        });
        return left;
    };
    int temporaries_seen = 0;
    std::size_t temporaries_before = 0;

    // Half the points from just after the start to a little past the unkilled
    // run's end, half over its last sixth, where the output is put in place.
    const int points = long_run() ? 80 : 12;
    const int half = points / 2;
    std::vector<std::int64_t> delays;
    for (int i = 0; i < half; ++i) delays.push_back(micros * (2 * i + 1) * 11 / (20 * half));
    for (int i = 0; i < points - half; ++i)
        delays.push_back(micros * 9 / 10 + micros * (2 * i + 1) / (10 * (points - half)));
    std::int64_t fastest = micros;  // of the runs that were not killed
    int killed = 0;

    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        // The previous output stands under the name this run will use.
        const std::string final_name = program_folder / output_name_now();
        ASSERT_EQ(link(previous.c_str(), final_name.c_str()), 0);

        const auto delay = static_cast<int>(delays[i]);
        options.kill_after_microseconds = delay;
        // What earlier runs left is old, as a user's leftovers are by their
        // next run: a fresh one may belong to a live run and is left alone.
        age_temporaries(program_folder.path());
        const auto start = std::chrono::steady_clock::now();
        run = run_program(program, inputs, options);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        SCOPED_TRACE("killed after " + std::to_string(delay) + " us of " + std::to_string(micros));

        // A killed run may leave its temporary behind: named before it was
        // complete (no O_TMPFILE), or for a moment before it took the final
        // name. A run that finishes clears them all away.
        std::vector<std::string> left = without_recovered(leftovers_in(program_folder.path()));
        const std::vector<std::string> temporary = temporaries();
        EXPECT_LE(temporary.size(), run.signal == SIGKILL ? temporaries_before + 1 : 0u);
        temporaries_seen += temporary.size() > temporaries_before;
        temporaries_before = temporary.size();
        for (const std::string& name : temporary) std::erase(left, name);
        EXPECT_EQ(left, expected_leftovers);
        if (run.signal != SIGKILL) {
            EXPECT_TRUE(run.exited);
            EXPECT_EQ(run.exit_status, 0) << run.err;
        }
        // The new output may have gone to the next minute's name.
        bool previous_kept = false, new_made = false;
        for (const std::string& output : outputs_in(program_folder.path())) {
            if (output == final_name && holds_concatenation(output, {previous})) {
                previous_kept = true;
                continue;
            }
            EXPECT_TRUE(holds_concatenation(output, inputs)) << output;
            new_made = true;
        }
        const std::string outcome = new_made ? "new" : previous_kept ? "previous" : "nothing";
        // The name never stands empty: the earlier output is replaced in one step.
        EXPECT_NE(outcome, "nothing");
        if (run.signal != SIGKILL) {
            EXPECT_EQ(outcome, "new");
        }
        ++seen[(run.signal == SIGKILL ? "killed, " : "not killed, ") + outcome];
        // Temporaries as big as the output pile up over the killed runs; a
        // run to its end clears them away now and then, as a user's next
        // run would.
        if (temporaries_before >= 3) {
            const auto kill_after = std::exchange(options.kill_after_microseconds, std::nullopt);
            age_temporaries(program_folder.path());
            EXPECT_EQ(run_program(program, inputs, options).exit_status, 0);
            EXPECT_EQ(temporaries(), std::vector<std::string>{});
            temporaries_before = 0;
            options.kill_after_microseconds = kill_after;
        }
        killed += run.signal == SIGKILL;
        if (run.signal != SIGKILL) fastest = std::min<std::int64_t>(fastest, took);
        // The timed run was slow (a busy machine) and the rest outran every
        // kill: try again within the quickest run seen.
        if (i + 1 == delays.size() && killed == 0 && delays.size() < static_cast<std::size_t>(points) + 6)
            delays.push_back(fastest * static_cast<std::int64_t>(delays.size() + 1 - points) / 8);
    }
    // A last run, to its end, clears away whatever the killed ones left.
    options.kill_after_microseconds.reset();
    age_temporaries(program_folder.path());
    run = run_program(program, inputs, options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(without_recovered(leftovers_in(program_folder.path())), expected_leftovers);
    if (GetParam().named_temporary) {
        EXPECT_GT(temporaries_seen, 0) << "no run wrote under a temporary name: the preload did not take";
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});

    std::string summary;
    for (const auto& [what, count] : seen) summary += what + ": " + std::to_string(count) + "; ";
    std::cout << "unkilled run: " << micros << " us; " << summary << "\n";
    RecordProperty("outcomes", summary);
    // Unless some runs really died mid-join, this proved nothing.
    EXPECT_GT(seen["killed, previous"] + seen["killed, nothing"] + seen["killed, new"], 0) << summary;
}

INSTANTIATE_TEST_SUITE_P(Inputs, KilledJoin,
                         ::testing::Values(Placement{"BesideTheOutput", ""}, Placement{"OnTmpfs", "/dev/shm"},
                                           Placement{"UnderATemporaryName", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik::faults
