// Temporaries that dead runs left in the program's folder are taken care of by
// the next run (one holding a whole finished join kept beside the outputs as
// recovered, one holding part of a join into the trash, to be restored under
// a name no run clears), but never one the user named as an input (to salvage
// it), nor one another run is reading or is about to read.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "faults/fault_support.h"
#include "faults/scratch_file_system.h"
#include "join/join_engine.h"
#include "join/sorted_file_list.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using namespace std::chrono_literals;
using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

// With unnamed outputs, or temporary names (no O_TMPFILE): a run killed
// between naming and renaming leaves a temporary either way.
class LeftoverTemporaries : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) inject_faults(options, {"ZARVIK_FAULT_NO_TMPFILE=1"});
        program = install_program(program_folder.path());
        empty_trash();
    }
    void TearDown() override { empty_trash(); }

    RunOptions options;
    TempFolder program_folder, inputs;
    std::string program;
};

// Written long ago: nothing about it looks like a live run's.
void age(const std::string& path, std::time_t written) {
    const timespec times[2] = {{written, 0}, {written, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_P(LeftoverTemporaries, NamedOrReadOnesAreKeptTheOthersAreGivenNamesTheUserKnows) {
    const std::string salvaged = program_folder / ".zarvik-salvag.part";
    const std::string linked = program_folder / ".zarvik-linked.part";
    const std::string read_elsewhere = program_folder / ".zarvik-readin.part";
    const std::string unfinished = program_folder / ".zarvik-unused.part";
    const std::string whole = program_folder / ".zarvik-whole1.mpg";
    write_file(salvaged, "salvaged bytes");
    write_file(linked, "bytes named through a link");
    write_file(read_elsewhere, "read by another run");
    write_file(unfinished, "nobody's, part of a join");
    write_file(whole, "nobody's, a whole finished join");
    const std::time_t written = std::time(nullptr) - 2 * 3600;
    for (const std::string& path : {salvaged, linked, read_elsewhere, unfinished, whole}) age(path, written);
    ASSERT_EQ(symlink(linked.c_str(), (inputs / "link.clip").c_str()), 0);
    // Another run reading it holds it this way.
    const int reader = open(read_elsewhere.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(reader, LOCK_SH), 0);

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
    EXPECT_FALSE(testing::exists(unfinished));
    EXPECT_FALSE(testing::exists(whole));
    // A whole join stands beside the outputs, named for when it was written.
    const std::string stem = output_file_name(written).substr(0, 8);
    const std::string recovered = stem + " (recovered).mpg";
    EXPECT_EQ(read_file(program_folder / recovered), "nobody's, a whole finished join");
    EXPECT_EQ(leftovers_in(program_folder.path()),
              (std::vector<std::string>{".zarvik-linked.part", ".zarvik-readin.part", ".zarvik-salvag.part", recovered}));
    // Part of a join is taken away, not destroyed, and comes back under a
    // name the user knows.
    const auto trashed = files_in_trash();
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(read_file(trashed.front()), "nobody's, part of a join");
    const std::string restored = program_folder / (stem + " (unfinished).mpg");
    std::string encoded = restored;  // as in a URI: the blank as %20
    encoded.replace(encoded.find(' '), 1, "%20");
    EXPECT_NE(trash_info_of(trashed.front()).find("Path=" + encoded + "\n"), std::string::npos)
        << trash_info_of(trashed.front());

    // Restored, as a file manager does it; the next run leaves it, and the
    // recovered join, where they are.
    ASSERT_EQ(rename(trashed.front().c_str(), restored.c_str()), 0);
    empty_trash();
    EXPECT_EQ(run_program(program, arguments, options).exit_status, 0);
    EXPECT_EQ(read_file(restored), "nobody's, part of a join");
    EXPECT_EQ(read_file(program_folder / recovered), "nobody's, a whole finished join");
    for (const std::string& file : files_in_trash()) EXPECT_NE(read_file(file), "nobody's, part of a join");
}

// What a reading run really does: it names the leftover on its command line,
// and opens it only when its turn comes. Another run that ends before then
// must leave it, however it is named: by its own name, or through a link,
// from any folder. The leftover is old: only the name tells it is wanted.
struct Naming {
    const char* name;
    bool through_link;
    bool relative;  // from the reading run's working folder
};

TEST_P(LeftoverTemporaries, OneAnotherRunIsAboutToReadIsLeftToIt) {
    for (const Naming& naming : {Naming{"directly", false, false}, Naming{"through a link", true, false},
                                 Naming{"through a link, relative", true, true}}) {
        SCOPED_TRACE(naming.name);
        const std::string salvaged = program_folder / ".zarvik-salvag.part";
        write_file(salvaged, "salvaged bytes");
        age(salvaged, std::time(nullptr) - 2 * 3600);
        write_file(inputs / "other.clip", "another join");
        unlink((inputs / "salvage.mpg").c_str());
        if (naming.through_link) {
            ASSERT_EQ(symlink(salvaged.c_str(), (inputs / "salvage.mpg").c_str()), 0);
        }
        const std::string argument = !naming.through_link ? salvaged
                                     : naming.relative    ? std::string("salvage.mpg")
                                                          : inputs / "salvage.mpg";
        TempFolder signals;
        RunOptions held = options;
        held.working_directory = inputs.path();
        inject_faults(held, {"ZARVIK_FAULT_PAUSE_AT=output", "ZARVIK_FAULT_PAUSE_DIR=" + signals.path()});

        testing::RunResult reading;
        std::thread reader([&] { reading = run_program(program, {argument}, held); });
        const bool paused = appears_within(signals / "paused", 60s);
        testing::RunResult other;
        if (paused) other = run_program(program, {inputs / "other.clip"}, options);
        write_file(signals / "go", "");
        reader.join();
        ASSERT_TRUE(paused) << "the reading run never came to making its output";

        EXPECT_EQ(other.exit_status, 0) << other.err;
        EXPECT_EQ(reading.exit_status, 0) << reading.err;
        EXPECT_EQ(reading.err.find("No such file"), std::string::npos) << reading.err;
        bool joined = false;
        for (const std::string& output : outputs_in(program_folder.path()))
            joined |= read_file(output) == "salvaged bytes";
        for (const std::string& trashed : files_in_trash()) joined |= read_file(trashed) == "salvaged bytes";
        EXPECT_TRUE(joined) << "the salvaged leftover's bytes were not joined";
        EXPECT_EQ(read_file(salvaged), "salvaged bytes");
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        empty_trash();
    }
}

// One folder reached two ways: through FUSE (bindfs, no O_TMPFILE, so the
// output has a temporary name, locked through FUSE) and directly. A run by the
// direct path does not see that lock, and must still leave the live
// temporary of a run by the FUSE path alone.
TEST(LeftoverTemporariesTwoWays, ALiveTemporaryLockedThroughFuseIsLeftByARunThatComesDirectly) {
    ScratchFileSystem file_system(FileSystemKind::Bindfs);
    if (file_system.lacks_device()) GTEST_SKIP() << file_system.why_not();
    if (!file_system.why_not().empty()) ZARVIK_SKIP_OR_FAIL_ON_CI(file_system.why_not());
    const std::string through_fuse = install_program(file_system.folder());
    const std::string directly = file_system.folder_beneath() + "zarvik";
    TempFolder inputs, signals;
    write_pattern_file(inputs / "long.clip", 3 << 20, 1);
    write_file(inputs / "short.clip", "another join");
    empty_trash();

    RunOptions held;
    inject_faults(held, {"ZARVIK_FAULT_PAUSE_AT=publish", "ZARVIK_FAULT_PAUSE_DIR=" + signals.path()});
    testing::RunResult fuse_run;
    std::thread first([&] { fuse_run = run_program(through_fuse, {inputs / "long.clip"}, held); });
    const bool paused = appears_within(signals / "paused", 60s);
    testing::RunResult direct_run;
    if (paused) direct_run = run_program(directly, {inputs / "short.clip"});
    write_file(signals / "go", "");
    first.join();
    ASSERT_TRUE(paused) << "the run through FUSE never came to publishing";

    EXPECT_EQ(direct_run.exit_status, 0) << direct_run.err;
    EXPECT_EQ(fuse_run.err.find("No such file"), std::string::npos) << fuse_run.err;
    // Its output is whole somewhere: under the name, or, where the later run
    // holds it, in a trash.
    std::vector<std::string> kept = outputs_in(file_system.folder());
    for (const std::string& trash : {file_system.folder() + own_trash_name() + "/files/", testing::trash_folder() + "/files/"})
        if (testing::exists(trash))
            for (const std::string& name : testing::folder_entries(trash)) kept.push_back(trash + name);
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                            [&](const std::string& file) { return holds_concatenation(file, {inputs / "long.clip"}); }))
        << "the output of the run through FUSE is gone";
    empty_trash();
}

INSTANTIATE_TEST_SUITE_P(Outputs, LeftoverTemporaries, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "UnderTemporaryNames" : "Unnamed"); });

}  // namespace
}  // namespace zarvik::faults
