// Whatever stands at the output's final name, and wherever the inputs are: the
// output takes the name from a file (which is set aside, never destroyed) or
// a link (never touching what a link points to); a folder keeps it, and the
// output is kept beside it under a name that says why. No temporary is left
// either way.
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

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

struct InTheWay;
std::ostream& operator<<(std::ostream& out, const InTheWay& thing);

struct InTheWay {
    const char* name;
    // Puts something at `final_path`; `elsewhere` is a folder for link targets.
    void (*place)(const std::string& final_path, const std::string& elsewhere);
    bool replaced;  // or kept by what stands there, and this output kept beside it
    bool earlier_is_an_output = false;  // set aside, never destroyed
};

// Someone else's file the user may write to: a link that were followed would
// let the run overwrite it.
void writable_target(const std::string& elsewhere) {
    write_file(elsewhere + "target", "someone else's");
    chmod((elsewhere + "target").c_str(), 0666);
    mkdir((elsewhere + "folder").c_str(), 0777);
}

const InTheWay kInTheWay[] = {
    {"ReadOnlyFileOfAnotherUser",
     [](const std::string& final_path, const std::string&) {
         write_file(final_path, "old output");
         chmod(final_path.c_str(), 0444);
     },
     true, true},
    {"LinkToAFile",
     [](const std::string& final_path, const std::string& elsewhere) {
         writable_target(elsewhere);
         symlink((elsewhere + "target").c_str(), final_path.c_str());
     },
     true},
    {"LinkToAFolder",
     [](const std::string& final_path, const std::string& elsewhere) {
         writable_target(elsewhere);
         symlink((elsewhere + "folder").c_str(), final_path.c_str());
     },
     true},
    {"DanglingLink",
     [](const std::string& final_path, const std::string& elsewhere) {
         symlink((elsewhere + "not-there").c_str(), final_path.c_str());
     },
     true},
    {"Folder",
     [](const std::string& final_path, const std::string&) {
         mkdir(final_path.c_str(), 0777);
         write_file(final_path + "/inside", "keep");
     },
     false},
};

std::ostream& operator<<(std::ostream& out, const InTheWay& thing) { return out << thing.name; }

class AtTheFinalName : public ::testing::TestWithParam<InTheWay> {};

// Run as an unprivileged user where the tests run as root, so that the
// read-only file and the other user's link target mean something.
TEST_P(AtTheFinalName, IsReplacedOrKeptAndTheOutputIsNeverLost) {
    TempFolder program_folder, inputs, elsewhere;
    const std::string program = install_program(program_folder.path());
    const auto user = testing::unprivileged_user_if_root();
    if (user) {
        if (const std::string why = unreachable_by_others(program_folder.path()); !why.empty())
            GTEST_SKIP() << "the unprivileged user cannot reach the test folders: " << why;
        chmod(program_folder.path().c_str(), 0777);
    }
    write_file(inputs / "a", "new output");

    // This minute's name and the next one's, in case the minute turns.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> names;
    for (const std::time_t at : {now, now + 60}) {
        std::tm local{};
        localtime_r(&at, &local);
        char name[32];
        std::strftime(name, sizeof name, "mpg-%H%M.mpg", &local);
        names.emplace_back(name);
    }
    for (const std::string& name : names) GetParam().place(program_folder / name, elsewhere.path());

    const auto run = run_program(program, {inputs / "a"}, RunOptions{.as_user = user});

    std::vector<std::string> left = leftovers_in(program_folder.path());
    if (GetParam().replaced) {
        EXPECT_EQ(run.exit_status, 0);
        std::string name;
        for (const std::string& candidate : names) {
            struct stat info {};
            ASSERT_EQ(lstat((program_folder / candidate).c_str(), &info), 0);
            if (S_ISREG(info.st_mode) && read_file(program_folder / candidate) == "new output") {
                EXPECT_EQ(name, "") << "both names replaced";
                name = candidate;
            }
        }
        ASSERT_NE(name, "");
        if (GetParam().earlier_is_an_output) {
            // A file, so an earlier output: never destroyed. The other user
            // cannot put it in this user's trash, so it stays beside.
            const std::string kept = name.substr(0, 8) + " (earlier).mpg";
            if (run.err == "zarvik: the earlier " + name + " is in the Trash\n") {
                EXPECT_FALSE(user.has_value());
            } else {
                EXPECT_EQ(run.err, "zarvik: the earlier " + name + " is kept as " + kept + "\n");
                EXPECT_EQ(read_file(program_folder / kept), "old output");
                std::erase(left, kept);
            }
        } else {
            EXPECT_EQ(run.err, "");  // a link is only a name: replaced
        }
    } else {
        // The finished join is kept beside the folder, under a name that
        // says why, and said: not a success, as it is not under the name.
        EXPECT_EQ(run.exit_status, 1);
        std::string kept;
        for (const std::string& name : names)
            if (const std::string beside = name.substr(0, 8) + " (folder in the way).mpg";
                run.err == "zarvik: a folder has the name " + name + "; this join's output is kept as " + beside + "\n")
                kept = beside;
        ASSERT_NE(kept, "") << run.err;
        EXPECT_EQ(read_file(program_folder / kept), "new output");
        std::erase(left, kept);
        for (const std::string& name : names) EXPECT_EQ(read_file(program_folder / name + "/inside"), "keep");
    }
    EXPECT_EQ(left, std::vector<std::string>{});
    if (testing::exists(elsewhere / "target")) {
        EXPECT_EQ(read_file(elsewhere / "target"), "someone else's");
        EXPECT_EQ(testing::folder_entries(elsewhere / "folder"), std::vector<std::string>{});
    }
    EXPECT_FALSE(testing::exists(elsewhere / "not-there"));
}

INSTANTIATE_TEST_SUITE_P(Things, AtTheFinalName, ::testing::ValuesIn(kInTheWay),
                         [](const auto& info) { return std::string(info.param.name); });

// The dynamic loader this test was started by; the program is built the same
// way, so it is the program's too.
std::string dynamic_loader() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* result) {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<std::string*>(result) =
                        reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            return 1;  // the first object is the program itself
        },
        &found);
    return found;
}

// Started through the loader, as one starts a program kept on a file system
// mounted noexec (a USB stick): the running executable is then the loader,
// and its folder is not the program's.
TEST(StartedThroughTheLoader, TheOutputGoesBesideTheProgram) {
    const std::string loader = dynamic_loader();
    if (loader.empty()) GTEST_SKIP() << "this test program has no dynamic loader";
    const std::string loader_folder = std::filesystem::canonical(loader).parent_path().string() + "/";
    const auto outputs_by_the_loader = outputs_in(loader_folder);
    TempFolder program_folder, inputs;
    const std::string program = install_program(program_folder.path());
    write_file(inputs / "a", "joined");
    const std::string folder_name = program_folder.path().substr(0, program_folder.path().size() - 1);
    const std::string relative = "../" + folder_name.substr(folder_name.rfind('/') + 1) + "/zarvik";

    const std::pair<std::string, std::string> starts[] = {
        {program, inputs.path()},             // by its full path
        {"./zarvik", program_folder.path()},  // from its own folder
        {relative, inputs.path()},            // from a folder beside it
    };
    for (const auto& [path, working_directory] : starts) {
        SCOPED_TRACE(loader + " " + path + " in " + working_directory);
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        const auto run = run_program(loader, {path, inputs / "a"}, RunOptions{.working_directory = working_directory});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(read_file(testing::the_output_in(program_folder.path())), "joined");
        for (const std::string& stray : outputs_in(loader_folder)) {
            if (std::find(outputs_by_the_loader.begin(), outputs_by_the_loader.end(), stray) !=
                outputs_by_the_loader.end())
                continue;
            ADD_FAILURE() << "output written beside the loader: " << stray;
            unlink(stray.c_str());
        }
    }
}

// Inputs on another file system than the output: the kernel will not copy
// between them, and the program's own read/write loop does it.
TEST(InputsElsewhere, OnAnotherFileSystemAreJoinedWhole) {
    TempFolder program_folder;
    const std::string program = install_program(program_folder.path());
    setenv("TMPDIR", "/dev/shm", 1);
    TempFolder inputs;
    unsetenv("TMPDIR");
    if (!on_different_file_systems(inputs.path(), program_folder.path()))
        GTEST_SKIP() << "/dev/shm and " << program_folder.path() << " are the same kind of file system here";

    // Around the loop's 128 KiB buffer, and none.
    const std::vector<std::uint64_t> sizes = {(1 << 20) + 3, 0, 128 << 10, (128 << 10) - 1, (128 << 10) + 1, 1};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        paths.push_back(inputs / ("clip" + std::to_string(i)));
        write_pattern_file(paths.back(), sizes[i], i);
    }
    const auto run = run_program(program, paths);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), paths));
    EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace zarvik::faults
