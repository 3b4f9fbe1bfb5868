// Inputs that are not clips, or stop being whole ones while they are read:
// each is said once, none stalls the run, and the output holds only whole
// inputs.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include "faults/fault_support.h"
#include "faults/scratch_file_system.h"
#include "front/report_words.h"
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

class BadInputs : public ::testing::Test {
protected:
    void SetUp() override { program = install_program(program_folder.path()); }
    TempFolder program_folder;
    TempFolder inputs;  // also the working directory of the runs
    std::string program;
};

TEST_F(BadInputs, EachIsSaidOnceAndTheGoodOnesAreJoined) {
    write_file(inputs / "a.clip", testing::random_bytes(5000, 1));
    write_file(inputs / "z.clip", testing::random_bytes(7000, 2));
    mkdir((inputs / "folder").c_str(), 0755);
    write_file(inputs / "folder/inside", "not this");
    ASSERT_EQ(mkfifo((inputs / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("loop-b", (inputs / "loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (inputs / "loop-b").c_str()), 0);
    ASSERT_EQ(symlink("gone", (inputs / "dangling").c_str()), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = inputs / "socket";
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    listen(listening, 1);

    const std::string not_regular = "Not a regular file";
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"missing", std::strerror(ENOENT)},
        {"", std::strerror(ENOENT)},
        {" ", std::strerror(ENOENT)},
        {"folder", "Is a folder"},
        {"fifo", not_regular},  // no writer: opening it must not wait for one
        {"/dev/zero", not_regular},  // endless: must not be read at all
        {"/dev/null", not_regular},
        {"socket", not_regular},
        {"loop-a", std::strerror(ELOOP)},
        {"dangling", std::strerror(ENOENT)},
        {"a.clip/below", std::strerror(ENOTDIR)},
        {std::string(300, 'n'), std::strerror(ENAMETOOLONG)},
    };
    std::vector<std::string> arguments = {"z.clip", "a.clip"};
    for (const auto& [path, reason] : bad) arguments.push_back(path);

    std::optional<testing::RunResult> run;
    {
        Watchdog watchdog(120s);
        run = run_program(program, arguments, RunOptions{.working_directory = inputs.path()});
        EXPECT_FALSE(watchdog.fired()) << "the run hung";
    }
    close(listening);

    // The program orders relative paths by where they lead from its working
    // folder, not from this test's: the list is given them spelled that way.
    const auto as_the_run_sees = [&](const std::string& path) {
        return path.empty() || path.starts_with("/") ? path : inputs / path;
    };
    SortedFileList list;
    for (const std::string& path : arguments) list.add(as_the_run_sees(path));
    std::string expected_err;
    for (std::size_t i = 0; i < list.count(); ++i)
        for (const auto& [path, reason] : bad)
            if (list.entry(i) == as_the_run_sees(path)) expected_err += failure_line(path, reason);
    EXPECT_EQ(run->exit_status, 1);
    EXPECT_EQ(run->err, expected_err);
    EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), {inputs / "a.clip", inputs / "z.clip"}));
    EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
}

// A FIFO is refused without being opened: an open for reading would let a
// writer waiting on it go on, and closing it right after would leave that
// writer with a broken pipe.
TEST_F(BadInputs, AFifosWaitingWriterIsLeftWaiting) {
    const std::string fifo = inputs / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    write_file(inputs / "a.clip", "clip");
    const pid_t writer = fork();
    if (writer == 0) {
        signal(SIGPIPE, SIG_DFL);
        const int fd = open(fifo.c_str(), O_WRONLY);  // waits for a reader
        _exit(fd >= 0 && write(fd, "kept", 4) == 4 ? 0 : 1);
    }

    const auto run = run_program(program, {"fifo", "a.clip"}, RunOptions{.working_directory = inputs.path()});
    std::this_thread::sleep_for(200ms);  // time for a released writer to finish
    int status = 0;
    const pid_t ended = waitpid(writer, &status, WNOHANG);

    EXPECT_EQ(ended, 0) << "the writer was let go: exit status " << WEXITSTATUS(status) << ", signal "
                        << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(run.err, failure_line("fifo", "Not a regular file"));
    EXPECT_EQ(read_file(testing::the_output_in(program_folder.path())), "clip");
    if (ended == 0) {
        // The writer's reader comes at last, and it gets its bytes across.
        const int fd = open(fifo.c_str(), O_RDONLY);
        char got[8] = {};
        EXPECT_EQ(read(fd, got, sizeof got), 4);
        close(fd);
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_STREQ(got, "kept");
    }
}

// Files of the kernel's own that state no size (procfs: 0) or a size they do
// not hold (sysfs: a page, holding a line): told by their file system, they
// are read to their end, as cat reads them. An ordinary empty file beside
// them joins as nothing.
TEST_F(BadInputs, PseudoFilesAreReadToTheirEnd) {
    const std::string stated_zero = "/proc/version";
    const std::string stated_page = "/sys/devices/system/cpu/online";
    struct stat info {};
    if (stat(stated_zero.c_str(), &info) != 0 || info.st_size != 0)
        ZARVIK_SKIP_OR_FAIL_ON_CI(stated_zero + " is missing or states a size here");
    if (stat(stated_page.c_str(), &info) != 0 || info.st_size != 4096)
        ZARVIK_SKIP_OR_FAIL_ON_CI(stated_page + " is missing or does not state a page here");
    write_file(inputs / "a.clip", "clip");
    write_file(inputs / "empty.clip", "");
    const std::string version = read_file(stated_zero);
    const std::string online = read_file(stated_page);
    ASSERT_FALSE(version.empty());

    const auto run = run_program(program, {"a.clip", "empty.clip", stated_zero, stated_page},
                                 RunOptions{.working_directory = inputs.path()});

    // The kernel's version is a line of text, which is said to be no video.
    EXPECT_EQ(run.err, "zarvik: " + stated_zero + ": " + clip_format_warning(ClipFormat::Text) + "\n");
    EXPECT_EQ(run.exit_status, 0);
    // Paths starting with "/" sort first.
    EXPECT_EQ(read_file(testing::the_output_in(program_folder.path())), version + online + "clip");
}

// A clip still being recorded: the join takes the length it saw when it opened
// the file and ends, however long the writer goes on; also when the recording
// had only just started and the file was empty then (a 0-byte length is a
// length, not "read to the end").
TEST_F(BadInputs, AFileStillGrowingIsJoinedAsLongAsItWasWhenOpened) {
    write_file(inputs / "a.clip", testing::random_bytes(3000, 1));
    write_file(inputs / "z.clip", testing::random_bytes(4000, 2));
    const std::string growing = inputs / "m.clip";
    struct Start {
        const char* what;
        std::uint64_t size;
        bool writer_thread;  // else it grows the moment the join first reads it
    };
    for (const Start& start : {Start{"16 MiB, a writer appending all through", 16 << 20, true},
                               Start{"empty when opened", 0, false}}) {
        SCOPED_TRACE(start.what);
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        write_pattern_file(growing, start.size, 5);

        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> appended{0};
        std::thread writer([&] {
            if (!start.writer_thread) return;
            FILE* file = std::fopen(growing.c_str(), "ab");
            const std::string chunk = testing::random_bytes(64 << 10, 9);
            // Bounded, in case the run never ends.
            for (int i = 0; i < 16384 && !stop; ++i) {
                std::fwrite(chunk.data(), 1, chunk.size(), file);
                std::fflush(file);
                appended += chunk.size();
                std::this_thread::sleep_for(200us);
            }
            std::fclose(file);
        });
        while (start.writer_thread && appended == 0) std::this_thread::sleep_for(1ms);
        RunOptions options{.working_directory = inputs.path()};
        if (!start.writer_thread) inject_faults(options, {"ZARVIK_FAULT_GROW_PATH=m.clip"});

        std::optional<testing::RunResult> run;
        {
            Watchdog watchdog(120s);
            run = run_program(program, {"z.clip", "m.clip", "a.clip"}, options);
            EXPECT_FALSE(watchdog.fired()) << "the run hung";
        }
        stop = true;
        writer.join();

        EXPECT_EQ(run->exit_status, 0);
        EXPECT_EQ(run->err, "");
        const std::string output = read_file(testing::the_output_in(program_folder.path()));
        const std::string a = read_file(inputs / "a.clip"), z = read_file(inputs / "z.clip");
        const std::string whole = read_file(growing);
        ASSERT_GT(whole.size(), start.size) << "the file never grew";
        ASSERT_GE(output.size(), a.size() + start.size + z.size());
        const std::size_t seen = output.size() - a.size() - z.size();
        std::cout << "joined " << seen << " of the " << whole.size() << " bytes the file came to\n";
        ASSERT_LE(seen, whole.size());
        EXPECT_TRUE(output == a + whole.substr(0, seen) + z) << "the output is not a, a prefix of m, z";
        // Its length at the open is known exactly only where the test grew it.
        if (!start.writer_thread) {
            EXPECT_EQ(seen, start.size) << "read past the length it had when opened";
        }
    }
}

// A file system that fails part-way through an input: that input is taken back
// out and said in the file system's own words, the others are joined. Driven
// from a preload; the bytes before the failing point go through the kernel's
// copy (or sendfile, from tmpfs) first, then the failure is met.
struct ReadFailure {
    const char* name;
    const char* error;  // for the preload
    int errno_value;
};
std::ostream& operator<<(std::ostream& out, const ReadFailure& value) { return out << value.name; }

const ReadFailure kReadFailures[] = {
    {"FailingDisk", "EIO", EIO},
    // A FUSE file system's answer, not the user's cancel: the join goes on.
    {"CanceledByTheFileSystem", "ECANCELED", ECANCELED},
    // Answered for ever: retried a while, then given up, never hung on.
    {"InterruptedForEver", "EINTR", EINTR},
};

struct Placement {
    const char* name;
    const char* inputs_base;  // "" for the test's own temporary folder
};
std::ostream& operator<<(std::ostream& out, const Placement& value) { return out << value.name; }

class ReadFails : public ::testing::TestWithParam<std::tuple<ReadFailure, Placement>> {};

TEST_P(ReadFails, PartWayTheInputIsTakenBackOutAndSaidTheRestJoined) {
    const auto& [failure, placement] = GetParam();
    TempFolder program_folder;
    const std::string program = install_program(program_folder.path());
    if (*placement.inputs_base != '\0') setenv("TMPDIR", placement.inputs_base, 1);
    TempFolder inputs;
    unsetenv("TMPDIR");
    if (*placement.inputs_base != '\0' && !on_different_file_systems(inputs.path(), program_folder.path()))
        GTEST_SKIP() << placement.inputs_base << " is on the same file system as " << program_folder.path();
    write_file(inputs / "a.clip", testing::random_bytes(5000, 1));
    write_file(inputs / "z.clip", testing::random_bytes(7000, 2));
    write_pattern_file(inputs / "m.clip", 3 << 20, 3);
    RunOptions options{.working_directory = inputs.path()};
    inject_faults(options, {"ZARVIK_FAULT_READ_PATH=m.clip", std::string("ZARVIK_FAULT_READ_ERROR=") + failure.error,
                            "ZARVIK_FAULT_READ_AFTER=" + std::to_string((1 << 20) + 5)});

    std::optional<testing::RunResult> run;
    {
        Watchdog watchdog(120s);
        run = run_program(program, {"z.clip", "m.clip", "a.clip"}, options);
        EXPECT_FALSE(watchdog.fired()) << "the run hung";
    }

    EXPECT_EQ(run->exit_status, 1);
    EXPECT_EQ(run->err, failure_line("m.clip", std::strerror(failure.errno_value)));
    EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), {inputs / "a.clip", inputs / "z.clip"}));
    EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Failures, ReadFails,
                         ::testing::Combine(::testing::ValuesIn(kReadFailures),
                                            ::testing::Values(Placement{"BesideTheOutput", ""},
                                                              Placement{"OnTmpfs", "/dev/shm"})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// Another program saves over, shortens or deletes an input while it is being
// copied. The join is driven in-process so that the change lands mid-copy
// every time. Whatever the change, the input is taken back out whole: the
// output never holds part of one version and part of another.
struct Meddling {
    const char* name;
    enum {
        SavedOverSameSize,      // cp new.mpg clip.mpg: emptied, then written again
        RewrittenTimesPutBack,  // written in place, its modification time put back (cp -p, rsync)
        TruncateBelowCopied,
        TruncateAboveCopied,
        TruncateToNothing,
        Delete,
    } action;
};

class ChangedWhileCopied : public ::testing::TestWithParam<Placement> {};

TEST_P(ChangedWhileCopied, IsTakenBackOutWholeAndSaid) {
    TempFolder output_folder;
    if (*GetParam().inputs_base != '\0') setenv("TMPDIR", GetParam().inputs_base, 1);
    TempFolder folder;
    unsetenv("TMPDIR");
    if (*GetParam().inputs_base != '\0' && !on_different_file_systems(folder.path(), output_folder.path()))
        GTEST_SKIP() << GetParam().inputs_base << " is on the same file system as " << output_folder.path();
    setenv("TZ", "UTC", 1);
    tzset();
    constexpr std::time_t kAt = 1797033600;

    // Past one 64 MiB step of the kernel's copy, so that a step ends mid-file.
    constexpr std::uint64_t kSize = (65 << 20) + 3;
    const std::string a = folder / "a.clip", b = folder / "b.clip", c = folder / "c.clip";
    write_file(a, testing::random_bytes(10000, 1));
    write_file(c, testing::random_bytes(20000, 3));
    write_pattern_file(folder / "b.original", kSize, 2);

    for (const Meddling meddling : {Meddling{"SavedOverWithTheSameSize", Meddling::SavedOverSameSize},
                                    Meddling{"RewrittenWithItsTimePutBack", Meddling::RewrittenTimesPutBack},
                                    Meddling{"TruncatedBelowWhatWasCopied", Meddling::TruncateBelowCopied},
                                    Meddling{"TruncatedAboveWhatWasCopied", Meddling::TruncateAboveCopied},
                                    Meddling{"TruncatedToNothing", Meddling::TruncateToNothing},
                                    Meddling{"Deleted", Meddling::Delete}}) {
        SCOPED_TRACE(meddling.name);
        unlink((output_folder / output_file_name(kAt)).c_str());  // each row's output is a first one
        write_pattern_file(b, kSize, 2);
        bool done = false;
        std::uint64_t copied_then = 0;
        auto meddle = [&](const JoinProgress& progress) {
            if (done || progress.input_index != 1 || progress.input_copied == 0 ||
                progress.input_copied >= progress.input_size)
                return true;
            done = true;
            copied_then = progress.input_copied;
            const auto copied = static_cast<off_t>(progress.input_copied);
            switch (meddling.action) {
                case Meddling::SavedOverSameSize: write_pattern_file(b, kSize, 7); break;
                case Meddling::RewrittenTimesPutBack: {
                    struct stat before {};
                    EXPECT_EQ(stat(b.c_str(), &before), 0);
                    const int fd = open(b.c_str(), O_WRONLY | O_CLOEXEC);
                    EXPECT_EQ(pwrite(fd, "changed", 7, static_cast<off_t>(kSize) - 100), 7);
                    const timespec times[2] = {before.st_atim, before.st_mtim};
                    EXPECT_EQ(futimens(fd, times), 0);
                    close(fd);
                    break;
                }
                case Meddling::TruncateBelowCopied: EXPECT_EQ(truncate(b.c_str(), copied / 2), 0); break;
                case Meddling::TruncateAboveCopied:
                    EXPECT_EQ(truncate(b.c_str(), copied + (static_cast<off_t>(kSize) - copied) / 2), 0);
                    break;
                case Meddling::TruncateToNothing: EXPECT_EQ(truncate(b.c_str(), 0), 0); break;
                case Meddling::Delete: EXPECT_EQ(unlink(b.c_str()), 0); break;
            }
            return true;
        };
        SortedFileList list("");
        for (const std::string& path : {c, b, a}) list.add(path);
        const JoinReport report = join_files(list, output_folder.path(), kAt, meddle);
        ASSERT_TRUE(done) << "the copy of b.clip never stopped part-way";
        std::cout << meddling.name << ": changed after " << copied_then << " bytes\n";

        const std::string output = output_folder / output_file_name(kAt);
        ASSERT_EQ(report.output_error, 0) << std::strerror(report.output_error);
        EXPECT_EQ(report.inputs[0].status, InputStatus::Joined);
        EXPECT_EQ(report.inputs[2].status, InputStatus::Joined);
        std::string err;
        for (const std::string& line : report_lines(report)) err += "zarvik: " + line + "\n";
        EXPECT_EQ(report.inputs[1].status, InputStatus::ChangedWhileCopying);
        EXPECT_EQ(err, failure_line(b, "File changed while it was being joined"));
        EXPECT_TRUE(holds_concatenation(output, {a, c}));
        EXPECT_EQ(leftovers_in(output_folder.path()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ChangedWhileCopied,
                         ::testing::Values(Placement{"BesideTheOutput", ""}, Placement{"OnTmpfs", "/dev/shm"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik::faults
