// Memory running out part-way (a limit on the address space, thousands of
// arguments): the program says so in one line and fails, and leaves nothing
// behind, whichever allocation it was that failed.
#include <gtest/gtest.h>

#include <iostream>

#include "faults/fault_support.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

TEST(OutOfMemory, IsSaidAndNothingIsLeftBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit on it can be run under";
#endif
    TempFolder program_folder, inputs;
    const std::string program = install_program(program_folder.path());
    const std::string clip = inputs / ("clip-with-a-name-long-enough-to-weigh-" + std::string(60, 'x') + ".mpg");
    write_file(clip, "0123456789");
    const std::vector<std::string> arguments(3000, clip);

    // From too little to start at all, up by a quarter of a megabyte, to the
    // first limit that lets the whole join through: every failure on the way
    // must be said. (A run that needs no collator loads no ICU and fits in a
    // few megabytes.)
    int said = 0, could_not_start = 0;
    rlim_t limit = 4 << 20;
    for (; limit < (512u << 20); limit += 256 << 10) {
        SCOPED_TRACE("address space limited to " + std::to_string(limit >> 10) + " KiB");
        const auto run = run_program(program, arguments, RunOptions{.address_space_limit = limit});
        ASSERT_TRUE(run.exited) << "killed by signal " << run.signal << ": " << run.err;
        const bool loader_failed = run.err.find("error while loading shared libraries") != std::string::npos ||
                                   run.err.find("cannot allocate TLS data structures") != std::string::npos;
        if (run.exit_status == 127 && loader_failed) {
            ++could_not_start;  // the dynamic loader's failure, before the program runs
            continue;
        }
        if (run.exit_status == 0) {
            EXPECT_EQ(run.err, "");
            break;
        }
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "zarvik: out of memory\n");
        EXPECT_EQ(outputs_in(program_folder.path()), std::vector<std::string>{});
        EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
        ++said;
    }
    std::cout << "could not start under " << could_not_start << " limits, out of memory said under " << said
              << ", joined from " << (limit >> 10) << " KiB\n";
    EXPECT_GT(said, 0) << "no limit ran out of memory inside the program: this proved nothing";
}

}  // namespace
}  // namespace zarvik::faults
