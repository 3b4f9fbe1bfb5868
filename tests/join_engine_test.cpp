/*
 * Tests join_files and output_file_name against a temporary folder. Each test writes input files,
 * fills the fixture's SortedFileList with their paths, joins into that folder, then checks the
 * output's bytes, the per-input report and the entries left in the folder. Output names come from
 * the hour and minute of the start time, so the fixture fixes the time zone before each test. Some
 * tests change inputs through the progress hook between opening and copying. One runs under a
 * file-size limit in a child process, and one copies a sparse input larger than 4 GiB.
 */
#include "join/join_engine.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "front/report_words.h"
#include "support/test_support.h"

namespace zarvik {
namespace {

using testing::exists;
using testing::folder_entries;
using testing::random_bytes;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// 2026-12-12 21:40 in UTC, the time zone every test here runs in.
constexpr std::time_t kAt2140 = 1797033600 + 21 * 3600 + 40 * 60;

class JoinEngine : public ::testing::Test {
protected:
    // Sets TZ to UTC and calls tzset so the hour and minute in output names do not depend on the
    // zone of the machine running the tests.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    // The inputs, as names in the temporary folder.
    JoinReport join(const std::vector<std::string>& names, std::time_t at = kAt2140,
                    const JoinProgressHook& progress = {}) {
        // The fixture's list is reused by every call in a test, so it is cleared first. An empty
        // name is added as it is rather than joined to the folder.
        list.clear();
        for (const std::string& name : names) list.add(name.empty() ? name : dir / name);
        return join_files(list, dir.path(), at, progress);
    }
    // Reads the output named for the minute of `at`, which is mpg-2140.mpg for the default time.
    std::string output(std::time_t at = kAt2140) { return read_file(dir / output_file_name(at)); }

    TempFolder dir;
    // Built with an empty locale string; every join in these tests sorts through this one list.
    SortedFileList list{""};
};

TEST_F(JoinEngine, OutputIsTheInputsInListOrderByteForByte) {
    // Random bytes, 0-byte inputs, a duplicate and a missing path, given out of order.
    const std::vector<std::string> names = {"d.bin", "B.bin", "empty1", "a.bin", "missing", "C.bin", "a.bin", "empty2"};
    // Sizes are 1000 + 7919 × seed with seeds 1 to 4: a.bin 8919, B.bin 16838, C.bin 24757, d.bin
    // 32676 bytes. Each file's bytes are drawn from its own seed.
    std::uint32_t seed = 1;
    for (const char* name : {"a.bin", "B.bin", "C.bin", "d.bin"})
        write_file(dir / name, random_bytes(1000 + 7919 * seed, seed)), ++seed;
    write_file(dir / "empty1", "");
    write_file(dir / "empty2", "");

    const JoinReport report = join(names);

    // Missing paths add nothing, so this is the expected output for a join that skips unopenable
    // inputs.
    std::string cat;  // what `cat` of the list's entries, in order, gives
    for (std::size_t i = 0; i < list.count(); ++i)
        if (exists(list.entry(i))) cat += read_file(list.entry(i));
    EXPECT_EQ(output(), cat);
    // The prefix length is 2 × 8919 = 17838, which matches only if the first two entries are both
    // a.bin. This checks that the duplicate sorts first and is copied twice.
    EXPECT_EQ(read_file(list.entry(0)) + read_file(list.entry(1)), output().substr(0, 2 * (1000 + 7919)));
    EXPECT_EQ(report.output_path, dir / "mpg-2140.mpg");
    EXPECT_EQ(report.output_error, 0);
    // One report per path added: the duplicate and the missing path each get their own entry.
    ASSERT_EQ(report.inputs.size(), names.size());
    for (const InputReport& input : report.inputs) {
        if (input.path == dir / "missing") {
            EXPECT_EQ(input.status, InputStatus::CannotOpen);
            EXPECT_EQ(input.error, ENOENT);
        } else {
            EXPECT_EQ(input.status, InputStatus::Joined) << input.path;
        }
    }
    EXPECT_FALSE(report.everything_joined());
    // The missing path was opened for reading only, so no file appears under its name.
    EXPECT_FALSE(exists(dir / "missing")) << "a wrong path must not leave a stray empty file";
}

TEST_F(JoinEngine, OutputNameIsTheHourAndMinuteOfTheStart) {
    const std::time_t midnight = 1797033600;  // 2026-12-12 00:00 UTC
    // 09:05:59 gives 0905, so seconds are dropped, not rounded. The last case is a day later with
    // the same clock time and gives the same name.
    const std::pair<std::time_t, const char*> cases[] = {
        {midnight, "mpg-0000.mpg"},
        {midnight + 9 * 3600 + 5 * 60 + 59, "mpg-0905.mpg"},
        {midnight + 13 * 3600 + 7 * 60, "mpg-1307.mpg"},
        {midnight + 23 * 3600 + 59 * 60 + 59, "mpg-2359.mpg"},
        {midnight + 86400 + 13 * 3600 + 7 * 60, "mpg-1307.mpg"},  // no date in the name
    };
    for (const auto& [at, name] : cases) EXPECT_EQ(output_file_name(at), name) << at;
}

TEST_F(JoinEngine, EmptyListLeavesAnEmptyOutputInPlaceOfAnOldOne) {
    write_file(dir / "mpg-2140.mpg", "old output");
    // An empty list still counts as fully joined, and it replaces the old bytes with an empty
    // file.
    const JoinReport report = join({});
    EXPECT_TRUE(report.everything_joined());
    EXPECT_EQ(output(), "");
}

TEST_F(JoinEngine, SameMinuteReplacesOtherMinutesAddAFile) {
    write_file(dir / "a", "first");
    write_file(dir / "b", "second");
    join({"a"});
    // kAt2140 + 59 is still 21:40, so "second" replaces "first". kAt2140 + 60 is 21:41, so the
    // third join adds mpg-2141.mpg beside it.
    join({"b"}, kAt2140 + 59);
    join({"a", "b"}, kAt2140 + 60);
    EXPECT_EQ(output(), "second");
    EXPECT_EQ(output(kAt2140 + 60), "firstsecond");
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"a", "b", "mpg-2140.mpg", "mpg-2141.mpg"}));
}

TEST_F(JoinEngine, AnInputThatIsTheOutputItselfIsReadBeforeItIsReplaced) {
    write_file(dir / "x", "XY");
    join({"x"});
    // mpg-2140.mpg holds "XY" from the first join and is listed as an input. The result "XYXY"
    // shows its old bytes were read in full before the new output took the name.
    const JoinReport report = join({"mpg-2140.mpg", "x"});
    EXPECT_TRUE(report.everything_joined());
    EXPECT_EQ(output(), "XYXY");
}

TEST_F(JoinEngine, OnlyRegularFilesAreRead) {
    mkdir((dir / "folder").c_str(), 0755);
    mkfifo((dir / "fifo").c_str(), 0644);  // opening it for a read would hang
    write_file(dir / "real", "data");
    symlink((dir / "real").c_str(), (dir / "link").c_str());
    list.clear();
    for (const char* name : {"folder", "fifo", "real", "link"}) list.add(dir / name);
    // /dev/zero and /dev/null are device files, so both must be reported NotRegularFile without
    // being read.
    list.add("/dev/zero");  // would fill the disk
    list.add("/dev/null");
    const JoinReport report = join_files(list, dir.path(), kAt2140);

    // "real" and the link to it are both joined, each adding "data".
    EXPECT_EQ(output(), "datadata");  // the link is followed
    for (const InputReport& input : report.inputs) {
        const bool regular = input.path.ends_with("real") || input.path.ends_with("link");
        EXPECT_EQ(input.status, regular ? InputStatus::Joined : InputStatus::NotRegularFile) << input.path;
        if (input.path.ends_with("folder")) {
            EXPECT_EQ(input_reason(input), "Is a folder");
        }
        if (input.path.ends_with("fifo")) {
            EXPECT_EQ(input_reason(input), "Not a regular file");
        }
    }
}

TEST_F(JoinEngine, OutputGetsTheModeOfANewFileAndNoTemporaryIsLeft) {
    write_file(dir / "a", "a");
    // The output's permission bits must be 0666 without the umask: 022 gives 0644, 027 gives 0640,
    // and 0 gives 0666.
    for (mode_t mask : {022, 027, 0}) {
        const mode_t old = umask(mask);
        join({"a"});
        umask(old);
        struct stat info {};
        ASSERT_EQ(stat((dir / "mpg-2140.mpg").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
    // After three joins only the input and the output remain, so no temporary file is left behind.
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"a", "mpg-2140.mpg"}));
}

TEST_F(JoinEngine, TheLengthSeenAtOpeningIsWhatIsCopied) {
    write_file(dir / "a", "aaaa");
    write_file(dir / "b", "bbbbbbbb");
    write_file(dir / "c", "cc");
    // Once each input is open, before its bytes are copied, another program
    // changes it: "a" grows (a clip still being recorded), "b" shrinks.
    auto meddle = [&](const JoinProgress& progress) {
        // A call with nothing copied yet comes right after an input is opened, so each input is
        // changed at most once, before its copy.
        if (progress.input_copied != 0) return true;
        if (progress.input_index == 0) write_file(dir / "a", "aaaaAAAA");
        if (progress.input_index == 1 && truncate((dir / "b").c_str(), 3) != 0) ADD_FAILURE() << "truncate";
        return true;
    };
    const JoinReport report = join({"a", "b", "c"}, kAt2140, meddle);
    // "a" grew to 8 bytes but only the 4 seen at opening are copied. "b" shrank from 8 to 3 bytes,
    // so its partial copy is removed and "cc" follows "aaaa" directly.
    EXPECT_EQ(output(), "aaaacc");  // "b" taken back out whole
    EXPECT_EQ(report.inputs[0].status, InputStatus::Joined);
    EXPECT_EQ(report.inputs[1].status, InputStatus::ChangedWhileCopying);
    EXPECT_EQ(report.inputs[2].status, InputStatus::Joined);
}

TEST_F(JoinEngine, AnAbandonedJoinLeavesTheOldOutputAndNothingElse) {
    write_file(dir / "mpg-2140.mpg", "old");
    write_file(dir / "a", random_bytes(1 << 20, 1));
    write_file(dir / "b", random_bytes(1 << 20, 2));
    // The hook returns true for input 0 and false once input 1 is reached, so a false return stops
    // the join. The folder ends as it was, with the old "old" output.
    const JoinReport report = join({"a", "b"}, kAt2140, [](const JoinProgress& p) { return p.input_index == 0; });
    EXPECT_TRUE(report.abandoned);
    EXPECT_FALSE(report.everything_joined());
    EXPECT_EQ(output(), "old");
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"a", "b", "mpg-2140.mpg"}));
}

TEST_F(JoinEngine, OutputFolderThatCannotTakeTheOutput) {
    write_file(dir / "a", "a");
    // A folder at the final name cannot be replaced, so the join's result must be written under
    // another name.
    mkdir((dir / "mpg-2140.mpg").c_str(), 0755);
    JoinReport report = join({"a"});
    // A folder keeps the name; the finished join stands beside it, named for why.
    EXPECT_EQ(report.output_error, 0);
    ASSERT_TRUE(report.set_aside);
    EXPECT_EQ(report.set_aside->reason, SetAsideReason::FolderAtName);
    EXPECT_EQ(report.set_aside->place, SetAsidePlace::Folder);
    EXPECT_EQ(report.set_aside->path, dir / "mpg-2140 (folder in the way).mpg");
    EXPECT_EQ(read_file(report.set_aside->path), "a");
    EXPECT_FALSE(report.everything_joined());

    list.clear();
    // The output folder does not exist, so the join fails with ENOENT and the folder listed next
    // is unchanged.
    report = join_files(list, dir / "no-such-folder/", kAt2140);
    EXPECT_EQ(report.output_error, ENOENT);
    EXPECT_EQ(folder_entries(dir.path()),
              (std::vector<std::string>{"a", "mpg-2140 (folder in the way).mpg", "mpg-2140.mpg"}));
}

TEST_F(JoinEngine, FinalNameAsALinkReplacesTheLinkNotItsTarget) {
    write_file(dir / "target", "keep me");
    symlink((dir / "target").c_str(), (dir / "mpg-2140.mpg").c_str());
    write_file(dir / "a", "new");
    EXPECT_TRUE(join({"a"}).everything_joined());
    struct stat info {};
    // lstat inspects the name itself: a regular file there means the link was replaced, not
    // written through.
    ASSERT_EQ(lstat((dir / "mpg-2140.mpg").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(output(), "new");
    EXPECT_EQ(read_file(dir / "target"), "keep me");
}

// A write that fails part-way (here: a file-size limit) takes that input back
// out whole, and the join goes on with the next one.
TEST_F(JoinEngine, FailedWriteCutsBackToTheLastWholeInput) {
    write_file(dir / "a", random_bytes(3000, 1));
    write_file(dir / "b", random_bytes(5000, 2));
    write_file(dir / "c", random_bytes(1000, 3));
    const std::string expected = read_file(dir / "a") + read_file(dir / "c");
    auto join_under_a_size_limit = [&] {
        // SIGXFSZ is ignored so that a write past the limit returns EFBIG instead of killing the
        // process. With a 4500-byte limit, a (3000) fits, b would reach 8000 and is cut back to
        // 3000, and c brings the output to 4000.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4500, 4500};
        setrlimit(RLIMIT_FSIZE, &limit);
        const JoinReport report = join({"a", "b", "c"});
        const bool as_expected = report.inputs[0].status == InputStatus::Joined &&
                                 report.inputs[1].status == InputStatus::CannotWrite &&
                                 report.inputs[1].error == EFBIG && report.inputs[2].status == InputStatus::Joined &&
                                 report.output_error == 0;
        // The checks run in the death-test child, so its verdict is returned as the exit code;
        // _Exit ends the child at once.
        std::_Exit(as_expected ? 0 : 1);
    };
    EXPECT_EXIT(join_under_a_size_limit(), ::testing::ExitedWithCode(0), "");
    // The parent, which has no size limit, reads the output the child left behind.
    EXPECT_EQ(output(), expected);
}

// Sizes and positions are 64-bit: an input past 4 GiB, an output past 2 GiB.
// The input is sparse, so it costs no disk, but the output is real.
TEST_F(JoinEngine, InputsPastFourGibibytes) {
    // kBig is 4 GiB + 3 = 4294967299 bytes. Writing one byte at 0 and three at kBig − 3 leaves a
    // hole between them.
    constexpr off_t kBig = (off_t{4} << 30) + 3;
    {
        const int fd = open((dir / "big").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "<", 1, 0), 1);
        ASSERT_EQ(pwrite(fd, "xy>", 3, kBig - 3), 3);
        close(fd);
    }
    write_file(dir / "small", "tail!");
    const JoinReport report = join({"big", "small"});
    ASSERT_TRUE(report.everything_joined());

    const int fd = open((dir / "mpg-2140.mpg").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat info {};
    fstat(fd, &info);
    EXPECT_EQ(info.st_size, kBig + 5);
    char head = 0, edge[8] = {};
    EXPECT_EQ(pread(fd, &head, 1, 0), 1);
    // Eight bytes read at kBig − 3 span the join between the inputs: "xy>" from big, then "tail!"
    // from small.
    EXPECT_EQ(pread(fd, edge, 8, kBig - 3), 8);
    close(fd);
    EXPECT_EQ(head, '<');
    EXPECT_EQ(std::string(edge, 8), "xy>tail!");
}

}  // namespace
}  // namespace zarvik
