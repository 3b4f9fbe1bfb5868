// The trash at the top of a shared volume, with another local user acting
// against it: folders and links of theirs where the trash would be, folders
// of ours that others may change, and names swapped while the run works. An
// earlier output on its way to the trash must land only in a folder of the
// running user's that nobody else may change, or stay beside its name.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "faults/fault_support.h"
#include "faults/scratch_file_system.h"
#include "join/join_engine.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using namespace std::chrono_literals;
using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::RunResult;
using testing::TempFolder;
using testing::write_file;

constexpr uid_t kOtherUser = 4242;
constexpr const char* kEarlier = "earlier output";

void make_folder(const std::string& path, mode_t mode, uid_t owner) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;  // past the umask
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
}

// A trash folder with files/ and info/, all of `owner` and of `mode`.
void make_trash(const std::string& path, mode_t mode, uid_t owner) {
    make_folder(path, mode, owner);
    make_folder(path + "/files", mode, owner);
    make_folder(path + "/info", mode, owner);
}

// A volume with a shared top folder: a stick mounted for all, a shared disk.
struct Volume {
    ScratchFileSystem file_system{FileSystemKind::Ext4};
    uid_t user = 0;  // the program's
    std::string top;
    std::string program_folder;
    std::string program;

    // Empties the top folder and sets the program up in it anew, with an
    // earlier output at this minute's and the next minute's names.
    void set_up(mode_t top_mode) {
        top = file_system.folder();
        for (const auto& entry : std::filesystem::directory_iterator(top)) std::filesystem::remove_all(entry.path());
        ASSERT_EQ(chmod(top.c_str(), top_mode), 0);
        program_folder = top + "program/";
        make_folder(program_folder, 0755, user);
        program = install_program(program_folder);
        const std::time_t now = std::time(nullptr);
        for (const std::time_t at : {now, now + 60}) {
            const std::string earlier = program_folder + output_file_name(at);
            write_file(earlier, kEarlier);
            ASSERT_EQ(chown(earlier.c_str(), user, user), 0);
        }
    }
};

// What the run left: the name the new output took, and every copy of the
// earlier output on the volume.
struct Outcome {
    std::string name;
    std::vector<std::string> earlier;
};

Outcome look_at(const Volume& volume) {
    Outcome outcome;
    for (const std::string& output : outputs_in(volume.program_folder))
        if (read_file(output) != kEarlier) outcome.name = output.substr(output.rfind('/') + 1);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(volume.top)) {
        if (entry.is_regular_file() && !entry.is_symlink() &&
            entry.path() != volume.program_folder + outcome.name && read_file(entry.path()) == kEarlier)
            outcome.earlier.push_back(entry.path().string());
    }
    return outcome;
}

// Whether nobody but `user` (and root) may change what is in `folder`.
::testing::AssertionResult only_theirs(const std::string& folder, uid_t user) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return ::testing::AssertionFailure() << folder << " is not there";
    if (!S_ISDIR(info.st_mode) || info.st_uid != user || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return ::testing::AssertionFailure() << folder << " is open to others: owner " << info.st_uid << ", mode "
                                             << std::oct << (info.st_mode & 07777);
    return ::testing::AssertionSuccess();
}

enum class Lands { SharedTrash, OwnTrash, Beside };

struct TrashCase {
    const char* what;
    mode_t top_mode;
    // What the other user (or the program's user, long ago) put at the top.
    void (*prepare)(const std::string& top, uid_t user);
    Lands lands;
};

std::string uid_of(uid_t user) { return std::to_string(user); }

// The user's own private .Trash-UID with files/ and info/, but for `part`,
// which the case puts there: returns its path.
std::string own_trash_but(const std::string& top, uid_t user, const std::string& part) {
    const std::string trash = top + ".Trash-" + uid_of(user);
    make_folder(trash, 0700, user);
    for (const std::string other : {"files", "info"})
        if (other != part) make_folder(trash + "/" + other, 0700, user);
    return trash + "/" + part;
}

const TrashCase kTrashCases[] = {
    {"a shared .Trash of root's", 01777, [](const std::string& top, uid_t) { make_folder(top + ".Trash", 01777, 0); },
     Lands::SharedTrash},
    {"a shared .Trash of another user's",
     01777,
     [](const std::string& top, uid_t) { make_folder(top + ".Trash", 01777, kOtherUser); },
     Lands::OwnTrash},
    {"a shared .Trash that is not sticky", 01777,
     [](const std::string& top, uid_t) { make_folder(top + ".Trash", 0777, 0); }, Lands::OwnTrash},
    {"a shared .Trash that is a link to another user's folder", 01777,
     [](const std::string& top, uid_t user) {
         make_folder(top + "theirs", 01777, kOtherUser);
         make_trash(top + "theirs/" + uid_of(user), 0777, kOtherUser);
         ASSERT_EQ(symlink("theirs", (top + ".Trash").c_str()), 0);
     },
     Lands::OwnTrash},
    {".Trash/UID made by another user", 01777,
     [](const std::string& top, uid_t user) {
         make_folder(top + ".Trash", 01777, 0);
         make_trash(top + ".Trash/" + uid_of(user), 0777, kOtherUser);
     },
     Lands::OwnTrash},
    {".Trash/UID of ours that others may write", 01777,
     [](const std::string& top, uid_t user) {
         make_folder(top + ".Trash", 01777, 0);
         make_trash(top + ".Trash/" + uid_of(user), 0777, user);
     },
     Lands::OwnTrash},
    {".Trash-UID made by another user", 01777,
     [](const std::string& top, uid_t user) { make_trash(top + ".Trash-" + uid_of(user), 0777, kOtherUser); },
     Lands::Beside},
    {".Trash-UID a link to another user's folder", 01777,
     [](const std::string& top, uid_t user) {
         make_trash(top + "theirs", 0777, kOtherUser);
         ASSERT_EQ(symlink("theirs", (top + ".Trash-" + uid_of(user)).c_str()), 0);
     },
     Lands::Beside},
    {".Trash-UID of ours that others may write", 01777,
     [](const std::string& top, uid_t user) { make_trash(top + ".Trash-" + uid_of(user), 0777, user); },
     Lands::Beside},
    {".Trash-UID of ours whose files/ others may write", 01777,
     [](const std::string& top, uid_t user) { make_folder(own_trash_but(top, user, "files"), 0777, user); },
     Lands::Beside},
    {"files/ a link to another user's folder", 01777,
     [](const std::string& top, uid_t user) {
         make_folder(top + "theirs", 0777, kOtherUser);
         ASSERT_EQ(symlink("../theirs", own_trash_but(top, user, "files").c_str()), 0);
     },
     Lands::Beside},
    {"info a FIFO", 01777,
     [](const std::string& top, uid_t user) {
         ASSERT_EQ(mkfifo(own_trash_but(top, user, "info").c_str(), 0600), 0);
     },
     Lands::Beside},
    {"nothing there yet", 01777, [](const std::string&, uid_t) {}, Lands::OwnTrash},
};

// A volume of its own, and a user other than root to run the program as, so
// that another user's folders mean something.
class TrashUnderAttack : public ::testing::Test {
protected:
    void SetUp() override {
        const auto user = testing::unprivileged_user_if_root();
        if (!user) GTEST_SKIP() << "playing another user needs root";
        if (volume_.file_system.lacks_device()) GTEST_SKIP() << volume_.file_system.why_not();
        if (!volume_.file_system.why_not().empty()) ZARVIK_SKIP_OR_FAIL_ON_CI(volume_.file_system.why_not());
        if (const std::string why = unreachable_by_others(volume_.file_system.folder()); !why.empty())
            GTEST_SKIP() << "the unprivileged user cannot reach the volume: " << why;
        volume_.user = *user;
        write_file(inputs_ / "a", "new output");
    }

    Volume volume_;
    TempFolder inputs_;
};

TEST_F(TrashUnderAttack, TheEarlierOutputLandsOnlyInAFolderOfTheUsersOwn) {
    for (const TrashCase& c : kTrashCases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(volume_.set_up(c.top_mode));
        ASSERT_NO_FATAL_FAILURE(c.prepare(volume_.top, volume_.user));

        const RunResult run = run_program(volume_.program, {inputs_ / "a"}, RunOptions{.as_user = volume_.user});

        EXPECT_EQ(run.exit_status, 0) << run.err;
        const Outcome outcome = look_at(volume_);
        ASSERT_NE(outcome.name, "") << "the new output is not under its name";
        ASSERT_EQ(outcome.earlier.size(), 2u) << "the earlier output of the other minute and this one";
        const std::string uid = uid_of(volume_.user);
        std::string expected;
        switch (c.lands) {
            case Lands::SharedTrash:
                expected = volume_.top + ".Trash/" + uid + "/files/" + outcome.name;
                break;
            case Lands::OwnTrash:
                expected = volume_.top + ".Trash-" + uid + "/files/" + outcome.name;
                break;
            case Lands::Beside:
                expected = volume_.program_folder + outcome.name.substr(0, 8) + " (earlier).mpg";
                break;
        }
        EXPECT_TRUE(std::find(outcome.earlier.begin(), outcome.earlier.end(), expected) != outcome.earlier.end())
            << "not at " << expected << "; " << run.err;
        for (const std::string& earlier : outcome.earlier)
            EXPECT_TRUE(only_theirs(std::filesystem::path(earlier).parent_path(), volume_.user));
        if (c.lands == Lands::Beside) {
            EXPECT_EQ(run.err, "zarvik: the earlier " + outcome.name + " is kept as " +
                                   outcome.name.substr(0, 8) + " (earlier).mpg\n");
        } else {
            const std::string trash = std::filesystem::path(expected).parent_path().parent_path();
            // A volume's trash folder is named: not every file manager shows it as the Trash.
            EXPECT_EQ(run.err, "zarvik: the earlier " + outcome.name + " is in the trash folder " + trash + "\n");
            EXPECT_TRUE(only_theirs(trash, volume_.user));
            const std::string record = "[Trash Info]\nPath=program/" + outcome.name + "\nDeletionDate=";
            EXPECT_EQ(read_file(trash + "/info/" + outcome.name + ".trashinfo").substr(0, record.size()), record);
        }
    }
}

// Where everyone may rename what is at the top (world-writable, not sticky),
// the other user swaps the user's own trash with a decoy of theirs at the
// moment the run has checked it and is about to use it.
TEST_F(TrashUnderAttack, TrashSwappedForADecoyMidMove) {
    ASSERT_NO_FATAL_FAILURE(volume_.set_up(0777));
    const std::string own = volume_.top + ".Trash-" + uid_of(volume_.user);
    const std::string decoy = volume_.top + ".Trash-decoy";
    ASSERT_NO_FATAL_FAILURE(make_trash(own, 0700, volume_.user));
    ASSERT_NO_FATAL_FAILURE(make_trash(decoy, 0777, kOtherUser));
    struct stat own_before {};
    ASSERT_EQ(stat(own.c_str(), &own_before), 0);
    TempFolder signals;
    chmod(signals.path().c_str(), 0777);
    RunOptions options{.as_user = volume_.user};
    inject_faults(options, {"ZARVIK_FAULT_PAUSE_AT=trash", "ZARVIK_FAULT_PAUSE_DIR=" + signals.path()});

    RunResult run;
    std::thread program([&] { run = run_program(volume_.program, {inputs_ / "a"}, options); });
    const bool paused = appears_within(signals / "paused", 60s);
    const bool swapped = paused && renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE) == 0;
    write_file(signals / "go", "");
    program.join();
    ASSERT_TRUE(paused) << "the run never came to the trash: " << run.err;
    ASSERT_TRUE(swapped) << std::strerror(errno);

    EXPECT_EQ(run.exit_status, 0) << run.err;
    const Outcome outcome = look_at(volume_);
    ASSERT_NE(outcome.name, "");
    ASSERT_EQ(outcome.earlier.size(), 2u);
    for (const std::string& earlier : outcome.earlier) {
        const std::string folder = std::filesystem::path(earlier).parent_path();
        EXPECT_TRUE(only_theirs(folder, volume_.user));
        if (earlier.find("/files/") == std::string::npos) continue;
        // In the trash the run checked, whatever its name now.
        struct stat trash {};
        ASSERT_EQ(stat((folder + "/..").c_str(), &trash), 0);
        EXPECT_EQ(trash.st_ino, own_before.st_ino) << earlier;
        EXPECT_TRUE(testing::exists(folder + "/../info/" + outcome.name + ".trashinfo"));
    }
    EXPECT_EQ(testing::folder_entries(volume_.top + ".Trash-" + uid_of(volume_.user) + "/files"),
              std::vector<std::string>{})
        << "the decoy holds the earlier output";
}

}  // namespace
}  // namespace zarvik::faults
