// Temporaries that dead runs left in the program's folder are taken care of by
// the next run (one holding a whole finished join kept beside the outputs as
// recovered, one holding part of a join into the trash, to be restored under
// a name no run clears), but never one the user named as an input (to salvage
// it), nor one another run is reading or is about to read, nor a fresh one
// a process this run cannot look at may hold.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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
    // Two dead runs that each swapped the same earlier output away leave it
    // under two temporary names: it is kept once.
    const std::string whole_again = program_folder / ".zarvik-whole2.mpg";
    ASSERT_EQ(link(whole.c_str(), whole_again.c_str()), 0);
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
    EXPECT_FALSE(testing::exists(whole_again));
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
// from any folder, and whichever of the two runs is in a PID namespace of
// its own (a container, `unshare -p`). The leftover is old: only the name
// tells it is wanted.
enum class Namespace { Shared, ReaderOwn, ClearerOwn };

struct Naming {
    const char* name;
    bool through_link;
    bool relative;  // from the reading run's working folder
    Namespace pid_namespace;
};

// The program, run in a PID namespace of its own with its own /proc.
std::vector<std::string> in_own_pid_namespace(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"-p", "-f", "--mount-proc", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

constexpr const char* kUnshare = "/usr/bin/unshare";

// Why PID namespaces cannot be made here, or "".
std::string why_no_pid_namespaces() {
    if (geteuid() != 0) return "making PID namespaces needs root";
    if (access(kUnshare, X_OK) != 0) return std::string(kUnshare) + " is missing";
    const auto tried = run_program(kUnshare, {"-p", "-f", "--mount-proc", "/bin/true"});
    if (tried.exit_status != 0) return "unshare -p -f --mount-proc fails: " + tried.err;
    return "";
}

void read_while_another_run_ends(const std::string& program, const std::string& program_folder,
                                 const TempFolder& inputs, const RunOptions& options, const Naming& naming) {
    const std::string salvaged = program_folder + ".zarvik-salvag.part";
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
    const auto run = [&](const std::vector<std::string>& arguments, const RunOptions& with, Namespace own) {
        return own == naming.pid_namespace ? run_program(kUnshare, in_own_pid_namespace(program, arguments), with)
                                           : run_program(program, arguments, with);
    };

    testing::RunResult reading;
    std::thread reader([&] { reading = run({argument}, held, Namespace::ReaderOwn); });
    const bool paused = appears_within(signals / "paused", 60s);
    testing::RunResult other;
    if (paused) other = run({inputs / "other.clip"}, options, Namespace::ClearerOwn);
    write_file(signals / "go", "");
    reader.join();
    ASSERT_TRUE(paused) << "the reading run never came to making its output: " << reading.err;

    EXPECT_EQ(other.exit_status, 0) << other.err;
    EXPECT_EQ(reading.exit_status, 0) << reading.err;
    EXPECT_EQ(reading.err.find("No such file"), std::string::npos) << reading.err;
    bool joined = false;
    for (const std::string& output : outputs_in(program_folder)) joined |= read_file(output) == "salvaged bytes";
    for (const std::string& trashed : files_in_trash()) joined |= read_file(trashed) == "salvaged bytes";
    EXPECT_TRUE(joined) << "the salvaged leftover's bytes were not joined";
    EXPECT_EQ(read_file(salvaged), "salvaged bytes");
    for (const std::string& output : outputs_in(program_folder)) unlink(output.c_str());
    empty_trash();
}

TEST_P(LeftoverTemporaries, OneAnotherRunIsAboutToReadIsLeftToIt) {
    for (const Naming& naming : {Naming{"directly", false, false, Namespace::Shared},
                                 Naming{"through a link", true, false, Namespace::Shared},
                                 Naming{"through a link, relative", true, true, Namespace::Shared}}) {
        SCOPED_TRACE(naming.name);
        read_while_another_run_ends(program, program_folder.path(), inputs, options, naming);
    }
}

TEST_P(LeftoverTemporaries, OneARunInAnotherPidNamespaceIsAboutToReadIsLeftToIt) {
    if (const std::string why = why_no_pid_namespaces(); !why.empty()) ZARVIK_SKIP_OR_FAIL_ON_CI(why);
    for (const Naming& naming : {Naming{"the reading run's own", true, false, Namespace::ReaderOwn},
                                 Naming{"the reading run's own, relative", true, true, Namespace::ReaderOwn},
                                 Naming{"the clearing run's own", true, false, Namespace::ClearerOwn}}) {
        SCOPED_TRACE(naming.name);
        read_while_another_run_ends(program, program_folder.path(), inputs, options, naming);
    }
}

// A live run's temporary that this run cannot see held: a process of another
// user has it open (as a run writing through another user's FUSE mount looks
// from the direct path: no lock seen, and its open files not ours to read).
// Written a moment ago, it may be live, and is left; an old one nobody holds
// is taken care of by the same run, which shows the run could have moved it.
class HeldByAnotherUser {
public:
    HeldByAnotherUser(const std::vector<std::string>& paths, uid_t user) {
        int ready[2], done[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(done[1]);
            for (const std::string& path : paths)
                if (open(path.c_str(), O_RDWR) < 0) _exit(1);
            if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0)
                _exit(1);
            char byte = 'r';
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            while (read(done[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0);  // the test closed its end
        }
        close(ready[1]);
        close(done[0]);
        char byte = 0;
        holding_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        done_ = done[1];
    }
    ~HeldByAnotherUser() {
        if (done_ >= 0) close(done_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    HeldByAnotherUser(const HeldByAnotherUser&) = delete;
    HeldByAnotherUser& operator=(const HeldByAnotherUser&) = delete;
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int done_ = -1;
    bool holding_ = false;
};

struct Held {
    const char* name;
    bool live;  // written a moment ago, held open by the other user; else old, held by no one
};

TEST(LeftoverTemporariesHeldUnseen, AFreshOneAProcessOfAnotherUserHoldsOpenIsLeft) {
    const auto user = testing::unprivileged_user_if_root();
    if (!user) ZARVIK_SKIP_OR_FAIL_ON_CI("playing two other users needs root");
    constexpr uid_t kHolder = 4242;
    TempFolder program_folder, inputs, data_home;
    if (const std::string why = unreachable_by_others(program_folder.path()); !why.empty())
        GTEST_SKIP() << "the unprivileged user cannot reach the program's folder: " << why;
    ASSERT_EQ(chown(program_folder.path().c_str(), *user, *user), 0);
    ASSERT_EQ(chown(data_home.path().c_str(), *user, *user), 0);
    const std::string program = install_program(program_folder.path());
    write_file(inputs / "a.clip", "a join");

    const Held cases[] = {{".zarvik-live01.part", true},
                          {".zarvik-live02.mpg", true},
                          {".zarvik-dead01.part", false},
                          {".zarvik-dead02.mpg", false}};
    std::vector<std::string> live;
    for (const Held& leftover : cases) {
        const std::string path = program_folder / leftover.name;
        write_file(path, leftover.name);
        ASSERT_EQ(chown(path.c_str(), kHolder, kHolder), 0);
        if (leftover.live) live.push_back(path);
        else age(path, std::time(nullptr) - 2 * 3600);
    }
    const HeldByAnotherUser holder(live, kHolder);
    ASSERT_TRUE(holder.holding()) << "the other user's process could not open the leftovers";

    RunOptions options{.as_user = *user};
    options.unset_environment = {"XDG_DATA_HOME"};
    options.environment = {"XDG_DATA_HOME=" + data_home.path()};
    const auto run = run_program(program, {inputs / "a.clip"}, options);

    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), {inputs / "a.clip"}));
    for (const Held& leftover : cases) {
        SCOPED_TRACE(leftover.name);
        const std::string path = program_folder / leftover.name;
        if (leftover.live) EXPECT_EQ(read_file(path), leftover.name);
        else EXPECT_FALSE(testing::exists(path)) << "the run could not take care of an old one: the case shows nothing";
    }
    std::vector<std::string> trashed;
    if (testing::exists(data_home / "Trash/files")) trashed = testing::folder_entries(data_home / "Trash/files");
    EXPECT_EQ(trashed.size(), 1u) << "the old part of a join, in the trash";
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
