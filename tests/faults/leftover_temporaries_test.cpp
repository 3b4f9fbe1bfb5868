// Temporaries that dead runs left in the program's folder are cleared away by
// the next run, but never one the user named as an input (to salvage it), nor
// one another run is reading.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/fault_support.h"
#include "join/sorted_file_list.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempDir;
using testing::write_file;

// With unnamed outputs, or temporary names (no O_TMPFILE): a run killed
// between naming and renaming leaves a temporary either way.
class LeftoverTemporaries : public ::testing::TestWithParam<bool> {};

TEST_P(LeftoverTemporaries, NamedOrReadOnesAreKeptTheOthersCleared) {
    TempDir program_folder, inputs;
    const std::string program = install_program(program_folder.path());
    const std::string salvaged = program_folder / ".zarvik-salvag.part";
    const std::string linked = program_folder / ".zarvik-linked.part";
    const std::string read_elsewhere = program_folder / ".zarvik-readin.part";
    const std::string abandoned = program_folder / ".zarvik-unused.part";
    write_file(salvaged, "salvaged bytes");
    write_file(linked, "bytes named through a link");
    write_file(read_elsewhere, "read by another run");
    write_file(abandoned, "nobody's");
    ASSERT_EQ(symlink(linked.c_str(), (inputs / "link.clip").c_str()), 0);
    // Another run reading it holds it this way.
    const int reader = open(read_elsewhere.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(reader, LOCK_SH), 0);

    RunOptions options;
    if (GetParam()) inject_faults(options, {"ZARVIK_FAULT_NO_TMPFILE=1"});
    const std::vector<std::string> arguments = {salvaged, inputs / "link.clip"};
    const auto run = run_program(program, arguments, options);
    close(reader);

    EXPECT_EQ(run.exit_status, 0) << run.err;
    SortedFileList list;
    for (const std::string& path : arguments) list.add(path);
    EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), {list.entry(0), list.entry(1)}));
    EXPECT_EQ(read_file(salvaged), "salvaged bytes");
    EXPECT_EQ(read_file(linked), "bytes named through a link");
    EXPECT_EQ(read_file(read_elsewhere), "read by another run");
    EXPECT_FALSE(testing::exists(abandoned));
    EXPECT_EQ(leftovers_in(program_folder.path()),
              (std::vector<std::string>{".zarvik-linked.part", ".zarvik-readin.part", ".zarvik-salvag.part"}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, LeftoverTemporaries, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "UnderTemporaryNames" : "Unnamed"); });

}  // namespace
}  // namespace zarvik::faults
