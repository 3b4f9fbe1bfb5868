// Two runs at once in one folder, in the same minute: both want the same final
// name. Whichever wins, the file there must be one whole output, never a mix.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "faults/fault_support.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::run_program;
using testing::RunResult;
using testing::TempDir;

// Unnamed outputs, or (a file system without O_TMPFILE) temporary names, where
// each run must also leave the other's live temporary alone.
class RivalRuns : public ::testing::TestWithParam<bool> {};

TEST_P(RivalRuns, TheFinalFileIsOneWholeOutput) {
    testing::RunOptions options;
    if (GetParam()) inject_faults(options, {"ZARVIK_FAULT_NO_TMPFILE=1"});
    TempDir program_folder, inputs;
    const std::string program = install_program(program_folder.path());
    // Big enough that the two copies overlap, in inputs of their own.
    std::vector<std::string> first, second;
    for (int i = 0; i < 3; ++i) {
        first.push_back(inputs / ("first" + std::to_string(i)));
        write_pattern_file(first.back(), (8 << 20) + i, 10 + i);
        second.push_back(inputs / ("second" + std::to_string(i)));
        write_pattern_file(second.back(), (8 << 20) + 100 + i, 20 + i);
    }

    const int rounds = long_run() ? 100 : 8;
    int first_won = 0, second_won = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        RunResult a, b;
        std::thread other([&] { b = run_program(program, second, options); });
        a = run_program(program, first, options);
        other.join();

        EXPECT_EQ(a.exit_status, 0) << a.err;
        EXPECT_EQ(b.exit_status, 0) << b.err;
        EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
        const auto outputs = outputs_in(program_folder.path());
        ASSERT_GE(outputs.size(), 1u);
        for (const std::string& output : outputs) {
            if (holds_concatenation(output, first))
                ++first_won;
            else if (holds_concatenation(output, second))
                ++second_won;
            else
                ADD_FAILURE() << output << " is neither run's whole output";
        }
    }
    std::cout << "first run's output stood " << first_won << " times, second's " << second_won << "\n";
}

INSTANTIATE_TEST_SUITE_P(Outputs, RivalRuns, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "UnderTemporaryNames" : "Unnamed"); });

}  // namespace
}  // namespace zarvik::faults
