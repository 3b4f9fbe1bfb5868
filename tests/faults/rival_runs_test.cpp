// Two runs at once in one folder, in the same minute: both want the same final
// name. The one that started later holds it, the other's output is set aside
// (in the trash), and neither is ever lost or mixed with the other.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "faults/fault_support.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using namespace std::chrono_literals;
using testing::install_program;
using testing::run_program;
using testing::RunResult;
using testing::TempFolder;

std::int64_t birth_time(const std::string& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0 ||
        (info.stx_mask & STATX_BTIME) == 0)
        return -1;
    return static_cast<std::int64_t>(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec;
}

// Which of the two runs' outputs `file` holds: 1, 2, or 0 for neither.
int whose(const std::string& file, const std::vector<std::string>& first, const std::vector<std::string>& second) {
    if (holds_concatenation(file, first)) return 1;
    if (holds_concatenation(file, second)) return 2;
    return 0;
}

// Unnamed outputs, or (a file system without O_TMPFILE) temporary names, where
// each run must also leave the other's live temporary alone.
class RivalRuns : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) inject_faults(options, {"ZARVIK_FAULT_NO_TMPFILE=1"});
        program = install_program(program_folder.path());
        // Big enough that the two copies overlap, in inputs of their own.
        for (int i = 0; i < 3; ++i) {
            first.push_back(inputs / ("first" + std::to_string(i)));
            write_pattern_file(first.back(), (8 << 20) + i, 10 + i);
            second.push_back(inputs / ("second" + std::to_string(i)));
            write_pattern_file(second.back(), (8 << 20) + 100 + i, 20 + i);
        }
        empty_trash();
    }
    void TearDown() override { empty_trash(); }

    testing::RunOptions options;
    TempFolder program_folder, inputs;
    std::string program;
    std::vector<std::string> first, second;
};

// The case as it was met in use: a long join started first, a short one half a
// second later finished first. The first run is held just before it
// publishes until the second has ended.
TEST_P(RivalRuns, TheRunStartedLaterHoldsTheNameTheOtherOutputIsInTheTrash) {
    TempFolder signals;
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        for (const char* mark : {"paused", "go"}) unlink((signals / mark).c_str());
        empty_trash();
        testing::RunOptions held = options;
        inject_faults(held, {"ZARVIK_FAULT_PAUSE_AT=publish", "ZARVIK_FAULT_PAUSE_DIR=" + signals.path()});
        RunResult a, b;
        std::thread earlier([&] { a = run_program(program, first, held); });
        const bool paused = appears_within(signals / "paused", 60s);
        if (paused) b = run_program(program, second, options);
        testing::write_file(signals / "go", "");
        earlier.join();
        ASSERT_TRUE(paused) << "the first run never came to publishing";

        const auto outputs = outputs_in(program_folder.path());
        if (outputs.size() == 2) continue;  // the minute turned between the two: no rivalry, try again
        ASSERT_EQ(outputs.size(), 1u);
        const std::string name = outputs.front().substr(outputs.front().rfind('/') + 1);
        EXPECT_EQ(b.exit_status, 0) << b.err;
        EXPECT_EQ(b.err, "");
        EXPECT_EQ(whose(outputs.front(), first, second), 2) << "the run started later does not hold the name";
        const auto trashed = files_in_trash();
        ASSERT_EQ(trashed.size(), 1u) << "the earlier-started run's output is not in the trash";
        EXPECT_EQ(whose(trashed.front(), first, second), 1);
        EXPECT_NE(trash_info_of(trashed.front()).find("Path=" + outputs.front() + "\n"), std::string::npos)
            << trash_info_of(trashed.front());
        // Its output is not where it said it would be: said, and not a success.
        EXPECT_EQ(a.exit_status, 1);
        EXPECT_EQ(a.err, "zarvik: a join that started later holds " + name + "; this join's output is in the Trash\n");
        EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
        return;
    }
    FAIL() << "the minute turned in every attempt";
}

// Two runs let loose together, many times: whichever wins, the name holds one
// whole output, that of the run whose output was begun later, and the other
// is whole in the trash.
TEST_P(RivalRuns, TheFinalFileIsOneWholeOutputAndTheOtherIsInTheTrash) {
    const int rounds = long_run() ? 100 : 8;
    int first_won = 0, second_won = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        empty_trash();
        RunResult a, b;
        std::thread other([&] { b = run_program(program, second, options); });
        a = run_program(program, first, options);
        other.join();

        EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
        const auto outputs = outputs_in(program_folder.path());
        ASSERT_GE(outputs.size(), 1u);
        if (outputs.size() == 2) {  // across the turn of a minute: no rivalry
            EXPECT_EQ(whose(outputs[0], first, second) + whose(outputs[1], first, second), 3);
            continue;
        }
        const int holder = whose(outputs.front(), first, second);
        ASSERT_NE(holder, 0) << outputs.front() << " is neither run's whole output";
        (holder == 1 ? first_won : second_won) += 1;
        const auto trashed = files_in_trash();
        ASSERT_EQ(trashed.size(), 1u) << "the other run's output is not in the trash";
        EXPECT_EQ(whose(trashed.front(), first, second), 3 - holder);
        // Outputs begun within one tick of the file system's clock have the
        // same birth time: then neither began later, and either may hold it.
        EXPECT_GE(birth_time(outputs.front()), birth_time(trashed.front()))
            << "the output begun earlier holds the name";
        // The one that holds the name succeeded. Where the output went that
        // lost it is said once: by the run that holds the name if it
        // published last ("the earlier ..."), else by the other, which then
        // did not succeed.
        const RunResult& won = holder == 1 ? a : b;
        const RunResult& lost = holder == 1 ? b : a;
        EXPECT_EQ(won.exit_status, 0) << won.err;
        const std::string said = won.err + lost.err;
        EXPECT_EQ(said.find("in the Trash\n"), said.rfind("in the Trash\n")) << said;
        EXPECT_NE(said.find("in the Trash\n"), std::string::npos) << said;
        EXPECT_EQ(lost.exit_status, lost.err.empty() ? 0 : 1) << lost.err;
    }
    std::cout << "first run's output stood " << first_won << " times, second's " << second_won << "\n";
}

INSTANTIATE_TEST_SUITE_P(Outputs, RivalRuns, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "UnderTemporaryNames" : "Unnamed"); });

}  // namespace
}  // namespace zarvik::faults
