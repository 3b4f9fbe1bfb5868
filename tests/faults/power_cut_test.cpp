// The power goes right after a run said it was done (exit 0): the disk image
// is copied as it stands and the copy mounted, as a machine coming back up
// would find it. The whole new output must be there under its final name,
// and the earlier output it replaced whole in the trash, with the record a
// file manager needs to put it back (or beside, where no trash takes it).
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>

#include "faults/fault_support.h"
#include "faults/scratch_file_system.h"
#include "join/join_engine.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::TempFolder;

class PowerCut : public ::testing::TestWithParam<FileSystemCase> {};

TEST_P(PowerCut, RightAfterDoneKeepsTheWholeNewOutput) {
    ScratchFileSystem file_system(GetParam().kind);
    if (file_system.lacks_device()) GTEST_SKIP() << file_system.why_not();
    if (!file_system.why_not().empty()) ZARVIK_SKIP_OR_FAIL_ON_CI(file_system.why_not());
    const std::string folder = file_system.folder();
    install_program(folder);
    // The inputs on the same disk, so that the kernel's own copy is used where
    // it can be; copies kept off it to check against.
    TempFolder kept;
    std::vector<std::string> inputs, originals;
    for (const std::uint64_t size : {(24u << 20) + 5, 3u, (9u << 20) - 1}) {
        const std::string name = "clip" + std::to_string(inputs.size());
        inputs.push_back(folder + name);
        originals.push_back(kept / name);
        write_pattern_file(originals.back(), size, inputs.size());
        write_pattern_file(inputs.back(), size, inputs.size());
    }
    const std::string earlier = kept / "earlier";
    write_pattern_file(earlier, 6000, 99);
    // This minute's name and the next one's, in case the minute turns.
    const std::time_t now = std::time(nullptr);
    const std::vector<std::string> names = {output_file_name(now), output_file_name(now + 60)};
    for (const std::string& name : names) testing::write_file(folder + name, read_file(earlier));
    // Everything so far is on the disk; only the run's own work is at stake.
    ASSERT_EQ(run_tool({"sync", "-f", folder}), 0);

    const auto run = run_program(folder + "zarvik", inputs);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string why = file_system.cut_power();
    ASSERT_EQ(why, "");

    int whole_new = 0;
    for (const std::string& name : names) {
        if (!holds_concatenation(folder + name, originals)) {
            EXPECT_TRUE(holds_concatenation(folder + name, {earlier})) << name << " is neither output";
            continue;
        }
        ++whole_new;
        const std::string trash = folder + own_trash_name();
        if (run.err.find(" is in the trash folder " + trash + "\n") == std::string::npos) {
            EXPECT_TRUE(holds_concatenation(folder + name.substr(0, 8) + " (earlier).mpg", {earlier})) << run.err;
            continue;
        }
        EXPECT_TRUE(holds_concatenation(trash + "/files/" + name, {earlier})) << run.err;
        const std::string info = testing::exists(trash + "/info/" + name + ".trashinfo")
                                     ? read_file(trash + "/info/" + name + ".trashinfo")
                                     : "(missing)";
        EXPECT_TRUE(is_trash_info_for(info, name))
            << "the earlier output cannot be put back: its record is " << info;
    }
    EXPECT_EQ(whole_new, 1) << "the new output did not survive the power cut";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PowerCut, ::testing::ValuesIn(kFileSystemsOnImages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik::faults
