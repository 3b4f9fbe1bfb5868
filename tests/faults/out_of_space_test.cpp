// Running out of room part-way: a file-size limit, and a full file system. The
// output must be exactly the whole inputs that fitted, in order, each input
// that did not fit said once, the run failed, and the program not killed.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "faults/fault_support.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::RunResult;
using testing::TempFolder;
using testing::write_file;

constexpr std::uint64_t K = 1024;
constexpr std::uint64_t kPage = 4096;

struct Room {
    const char* name;
    std::vector<std::uint64_t> sizes;  // of the inputs, in list order
    std::uint64_t room;                // bytes for a size limit, pages for a file system
};
std::ostream& operator<<(std::ostream& out, const Room& value) { return out << value.name; }

// The inputs "1.clip", "2.clip"... (list order is their order here) in `folder`.
std::vector<std::string> make_inputs(const std::string& folder, const std::vector<std::uint64_t>& sizes) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Two digits, so that the names sort in the order they are made.
        paths.push_back(folder + (i < 9 ? "0" : "") + std::to_string(i + 1) + ".clip");
        write_pattern_file(paths.back(), sizes[i], 7 * i + 3);
    }
    return paths;
}

// What must be left: the inputs that fit, whole, in order, given what each
// next byte count costs; a line for each of the others (`reason`), and one
// that says what the output (`output_name`) holds after all.
struct Expected {
    std::vector<std::string> joined;
    std::string err;
};
template <typename Fits>
Expected expected_outcome(const std::vector<std::string>& inputs, const std::string& output_name,
                          const std::string& reason, Fits fits) {
    Expected expected;
    std::uint64_t end = 0;
    for (const std::string& input : inputs) {
        if (fits(end + file_size(input))) {
            end += file_size(input);
            expected.joined.push_back(input);
        } else {
            expected.err += failure_line(input, reason);
        }
    }
    if (expected.err.empty()) return expected;
    if (expected.joined.empty()) return expected;  // said by the nothing-joined line
    // A few are named, in their order; more are counted.
    std::string holds = "zarvik: " + output_name + " holds ";
    const std::vector<std::string>& joined = expected.joined;
    if (joined.size() > 3) {
        holds += std::to_string(joined.size()) + " of the " + std::to_string(inputs.size()) + " files";
    } else {
        holds += "only " + joined[0];
        for (std::size_t i = 1; i < joined.size(); ++i) holds += (i + 1 == joined.size() ? " and " : ", ") + joined[i];
    }
    expected.err += holds + "\n";
    return expected;
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void check_outcome(const RunResult& run, const std::string& output, const Expected& expected) {
    EXPECT_TRUE(run.exited) << "killed by signal " << run.signal;
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, expected.err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, expected.err);
    EXPECT_TRUE(holds_concatenation(output, expected.joined));
}

const std::vector<Room> kSizeLimits = {
    {"LaterInputsStillFit", {300 * K + 7, 500 * K, 100 * K + 1, 0, 250 * K}, 700 * K},
    {"LimitIsTheTotal", {200 * K, 128 * K, 5}, 200 * K + 128 * K + 5},
    {"OneByteShort", {200 * K, 128 * K, 5}, 200 * K + 128 * K + 4},
    {"FirstInputAloneTooBig", {2048 * K, 1 * K, 2 * K + 3}, 1024 * K},
    {"NoRoomAtAll", {10, 0, 70 * K}, 0},
    // Small inputs are written out together: the limit falls inside what was
    // gathered, and each input after it still gets its own chance.
    {"SmallInputsWrittenTogether", {40 * K, 64 * K, 1 * K, 3, 64 * K + 1, 60 * K, 2 * K}, 100 * K},
    {"ManySmallInputs", {60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K,
                         60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 60 * K, 5 * K},
     610 * K},
};

struct Placement {
    const char* name;
    const char* inputs_base;  // "" for the test's own temporary folder
};
std::ostream& operator<<(std::ostream& out, const Placement& value) { return out << value.name; }

// Inputs beside the output go through the kernel's copy, inputs on another
// file system through the read/write loop: both must stop at the limit.
class FileSizeLimit : public ::testing::TestWithParam<Placement> {};

TEST_P(FileSizeLimit, OutputIsTheWholeInputsThatFit) {
    TempFolder program_folder;
    const std::string program = install_program(program_folder.path());
    if (*GetParam().inputs_base != '\0') setenv("TMPDIR", GetParam().inputs_base, 1);
    TempFolder inputs_folder;
    unsetenv("TMPDIR");
    if (*GetParam().inputs_base != '\0' && !on_different_file_systems(inputs_folder.path(), program_folder.path()))
        GTEST_SKIP() << GetParam().inputs_base << " is on the same file system as " << program_folder.path();

    for (const Room& room : kSizeLimits) {
        SCOPED_TRACE(room.name);
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        const std::vector<std::string> inputs = make_inputs(inputs_folder.path(), room.sizes);

        const RunResult run = run_program(program, inputs, RunOptions{.file_size_limit = room.room});

        const std::string output = testing::the_output_in(program_folder.path());
        const Expected expected = expected_outcome(inputs, name_of(output), std::strerror(EFBIG),
                                                   [&](std::uint64_t end) { return end <= room.room; });
        check_outcome(run, output, expected);
        EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
        for (const std::string& input : inputs) unlink(input.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FileSizeLimit,
                         ::testing::Values(Placement{"BesideTheOutput", ""}, Placement{"OnTmpfs", "/dev/shm"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full file system: a tmpfs of a few pages more than the program, mounted in
// a mount namespace of a child process (a user namespace too, without root),
// so that nothing outside the test sees it and it goes when the child does.
// The child installs and runs the program there and leaves what it found in
// `report_folder`.
class FullFileSystem : public ::testing::TestWithParam<Room> {
protected:
    enum class Outcome { Ran, CannotMount, Failed };
    // How it went; `why` says what stood in the way.
    Outcome run_on_small_file_system(const std::vector<std::string>& inputs, std::uint64_t pages, std::string& why) {
        const std::string mount_point = report_folder / "small";
        mkdir(mount_point.c_str(), 0755);
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        const pid_t child = fork();
        if (child == 0) _exit(child_run(mount_point, uid, gid, inputs, pages));
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::Ran;
        why = testing::exists(report_folder / "why") ? read_file(report_folder / "why") : "";
        if (why.empty()) why = "the child that mounts it ended with status " + std::to_string(status);
        return WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount ? Outcome::CannotMount : Outcome::Failed;
    }

    TempFolder report_folder;

private:
    void say(const std::string& name, const std::string& text) {
        std::ofstream(report_folder / name, std::ios::binary) << text;
    }

    static constexpr int kCannotMount = 77;

    int child_run(const std::string& mount_point, uid_t uid, gid_t gid, const std::vector<std::string>& inputs,
                  std::uint64_t pages) {
        auto fail = [&](const std::string& what) {
            say("why", what + ": " + std::strerror(errno));
            return 1;
        };
        auto cannot_mount = [&](const std::string& what) {
            say("why", what + ": " + std::strerror(errno));
            return kCannotMount;
        };
        if (uid == 0) {
            if (unshare(CLONE_NEWNS) != 0) return cannot_mount("unshare(CLONE_NEWNS) as root");
        } else {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return cannot_mount("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return cannot_mount("making mounts private");
        if (mount("zarvik-full", mount_point.c_str(), "tmpfs", 0, "size=64m,mode=0755") != 0)
            return cannot_mount("mount -t tmpfs");
        const std::string folder = mount_point + "/";
        const std::string program = install_program(folder);
        // Now shrink it to what the program takes plus `pages`.
        struct statvfs info {};
        if (statvfs(folder.c_str(), &info) != 0) return fail("statvfs");
        if (info.f_frsize != kPage) return fail("tmpfs pages are not 4 KiB");
        const std::uint64_t used = info.f_blocks - info.f_bfree;
        const std::string size = "size=" + std::to_string((used + pages) * kPage);
        if (mount("zarvik-full", mount_point.c_str(), "tmpfs", MS_REMOUNT, size.c_str()) != 0)
            return fail("mount -o remount," + size);
        if (statvfs(folder.c_str(), &info) != 0 || info.f_bavail != pages) return fail("tmpfs size");

        const RunResult run = run_program(program, inputs);
        std::ostringstream status;
        status << run.exited << ' ' << run.exit_status << ' ' << run.signal;
        say("status", status.str());
        say("err", run.err);
        std::string left;
        for (const std::string& name : leftovers_in(folder)) left += name + "\n";
        say("leftovers", left);
        const std::vector<std::string> outputs = outputs_in(folder);
        say("outputs", std::to_string(outputs.size()));
        if (outputs.size() == 1) {
            say("output", testing::read_file(outputs.front()));
            say("output_name", outputs.front().substr(outputs.front().rfind('/') + 1));
        }
        return 0;
    }
};

TEST_P(FullFileSystem, OutputIsTheWholeInputsThatFit) {
    const Room& room = GetParam();
    TempFolder inputs_folder;
    const std::vector<std::string> inputs = make_inputs(inputs_folder.path(), room.sizes);

    std::string why;
    switch (run_on_small_file_system(inputs, room.room, why)) {
        case Outcome::CannotMount: GTEST_SKIP() << "no small file system can be mounted here: " << why;
        case Outcome::Failed: FAIL() << why;
        case Outcome::Ran: break;
    }

    RunResult run;
    std::istringstream(read_file(report_folder / "status")) >> run.exited >> run.exit_status >> run.signal;
    run.err = read_file(report_folder / "err");
    ASSERT_EQ(read_file(report_folder / "outputs"), "1");
    // The output's disk is named as full, not the input that met it.
    const std::string output_name = read_file(report_folder / "output_name");
    // tmpfs charges whole pages, the page an output ends in included.
    const Expected expected = expected_outcome(inputs, output_name,
                                               "Not joined: the output's disk is full (" + output_name + ")",
                                               [&](std::uint64_t end) { return (end + kPage - 1) / kPage <= room.room; });
    check_outcome(run, report_folder / "output", expected);
    EXPECT_EQ(read_file(report_folder / "leftovers"), "");
}

std::uint64_t pages_for(std::uint64_t bytes) { return (bytes + kPage - 1) / kPage; }

INSTANTIATE_TEST_SUITE_P(
    Rooms, FullFileSystem,
    ::testing::Values(Room{"LaterInputsStillFit", {600 * K, 900 * K, 100 * K + 5, 0, 300 * K}, 256},
                      Room{"FullToTheLastPage", {300 * K + 1, 200 * K - 1, 3 * kPage}, pages_for(500 * K + 3 * kPage)},
                      Room{"OnePageShort", {300 * K + 1, 200 * K - 1, 3 * kPage}, pages_for(500 * K + 3 * kPage) - 1},
                      Room{"NoRoomAtAll", {10, 0, 70 * K}, 0},
                      Room{"SmallInputsWrittenTogether", {40 * K, 64 * K, 1 * K, 3, 64 * K + 1, 60 * K, 2 * K}, 25}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik::faults
