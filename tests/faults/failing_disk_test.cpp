// The output's disk fails during the join (an I/O error, or the system makes
// it read-only): the error is said as the system says it, the earlier output
// stays, and the run does not blame the folder's permissions, which were
// fine when the join began.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "faults/fault_support.h"
#include "join/join_engine.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::TempFolder;
using testing::write_file;

TEST(FailingDisk, ItsErrorIsSaidAndNotBlamedOnPermissions) {
    for (const auto& [name, error] : {std::pair{"EROFS", EROFS}, std::pair{"EIO", EIO}}) {
        SCOPED_TRACE(name);
        TempFolder program_folder, inputs;
        const std::string program = install_program(program_folder.path());
        write_file(inputs / "a", "new output");
        const std::time_t now = std::time(nullptr);
        const std::vector<std::string> names = {output_file_name(now), output_file_name(now + 60)};
        for (const std::string& output : names) write_file(program_folder / output, "earlier");
        testing::RunOptions options;
        inject_faults(options, {std::string("ZARVIK_FAULT_FLUSH_ERROR=") + name});

        const auto run = run_program(program, {inputs / "a"}, options);

        EXPECT_EQ(run.exit_status, 1);
        bool said = false;
        for (const std::string& output : names)
            said |= run.err == failure_line(program_folder / output, std::strerror(error));
        EXPECT_TRUE(said) << run.err;
        for (const std::string& output : names) EXPECT_EQ(read_file(program_folder / output), "earlier");
        EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace zarvik::faults
