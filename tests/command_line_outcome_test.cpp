// What a command-line run says: the progress line on a terminal, the lines of
// an output that ran out of room, and the words of the desktop notification
// for a run without a terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "front/join_outcome.h"
#include "front/notification_text.h"
#include "front/progress_line.h"
#include "front/report_words.h"

namespace zarvik {
namespace {

using namespace std::chrono_literals;

class ProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override { terminal = open_memstream(&buffer, &size); }
    void TearDown() override {
        std::fclose(terminal);
        std::free(buffer);
    }
    // What was written since the last call.
    std::string written() {
        std::fflush(terminal);
        const std::string text(buffer + taken, size - taken);
        taken = size;
        return text;
    }

    std::FILE* terminal = nullptr;
    char* buffer = nullptr;
    std::size_t size = 0, taken = 0;
    std::chrono::steady_clock::time_point now{};
};

TEST_F(ProgressLineTest, ShowsALongJoinOnOneLineAndErasesIt) {
    ProgressLine line(terminal, [this] { return now; });
    const JoinProgressHook hook = line.hook();

    now += 999ms;
    EXPECT_TRUE(hook(JoinProgress{0, 12, 10, 100}));
    EXPECT_EQ(written(), "") << "a join shorter than a second shows nothing";

    now += 1ms;
    EXPECT_TRUE(hook(JoinProgress{9, 12, 50, 100}));
    EXPECT_EQ(written(), "\rzarvik: joining file 10 of 12 (50%)");

    now += 100ms;
    hook(JoinProgress{10, 12, 0, 0});
    EXPECT_EQ(written(), "") << "redrawn a few times a second at most";

    now += 100ms;
    hook(JoinProgress{1, 12, 5, 100});  // a shorter text covers the longer one
    EXPECT_EQ(written(), "\rzarvik: joining file 2 of 12 (5%)  ");

    line.erase();
    EXPECT_EQ(written(), "\r" + std::string(35, ' ') + "\r");
    line.erase();
    EXPECT_EQ(written(), "") << "erased once";
}

TEST_F(ProgressLineTest, SaysTheWholeJoinsBytesRateAndTimeLeft) {
    ProgressLine line(terminal, [this] { return now; });
    now += 2s;
    line.update(JoinProgress{1, 3, 500'000'000, 1'000'000'000, 1'200'000'000, 3'300'000'000});
    EXPECT_EQ(written(), "\rzarvik: 1.2 GB of 3.3 GB, 600.0 MB/s, about 4 s left");
}

// The whole join's progress in words: the rate and the time left once a
// second has gone by, the time left in the unit that reads best.
struct ProgressCase {
    const char* name;
    std::uint64_t done, total;
    std::chrono::milliseconds elapsed;
    std::string words;
};

class ProgressWordsTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressWordsTest, SayHowFarAndHowLong) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(progress_words(c.done, c.total, c.elapsed), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Joins, ProgressWordsTest,
    ::testing::Values(ProgressCase{"NothingYet", 0, 1000, 3s, "0 bytes of 1.0 kB"},
                      ProgressCase{"TooEarlyForARate", 1'200'000'000, 3'300'000'000, 500ms, "1.2 GB of 3.3 GB"},
                      ProgressCase{"Seconds", 1'200'000'000, 3'300'000'000, 14s, "1.2 GB of 3.3 GB, 85.7 MB/s, about 25 s left"},
                      ProgressCase{"Minutes", 1'000'000'000, 100'000'000'000, 10s,
                                   "1.0 GB of 100.0 GB, 100.0 MB/s, about 17 min left"},
                      ProgressCase{"Hours", 1'000'000'000, 1'000'000'000'000, 10s,
                                   "1.0 GB of 1.0 TB, 100.0 MB/s, about 2 h 46 min left"},
                      ProgressCase{"AllDone", 3'300'000'000, 3'300'000'000, 30s, "3.3 GB of 3.3 GB, 110.0 MB/s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowTitle, SaysHowMuchIsDoneFirstWhileJoining) {
    EXPECT_EQ(window_title(false, 370), "Zarvik");
    EXPECT_EQ(window_title(true, 0), "0% Zarvik");
    EXPECT_EQ(window_title(true, 379), "37% Zarvik");
    EXPECT_EQ(window_title(true, 1000), "100% Zarvik");
}

TEST_F(ProgressLineTest, AShortJoinLeavesTheTerminalAsItWas) {
    {
        ProgressLine line(terminal, [this] { return now; });
        for (std::size_t i = 0; i < 3; ++i) line.update(JoinProgress{i, 3, 5, 10});
    }
    EXPECT_EQ(written(), "");
}

InputReport input(std::string path, InputStatus status, std::uint64_t size = 0, int error = 0) {
    InputReport report;
    report.path = std::move(path);
    report.status = status;
    report.size = size;
    report.error = error;
    return report;
}

JoinReport report_of(std::vector<InputReport> inputs, bool nothing_joined = false) {
    JoinReport report;
    report.output_path = "/home/u/Videos/Zarvik/mpg-2140.mpg";
    report.nothing_joined = nothing_joined;
    report.inputs = std::move(inputs);
    return report;
}

// An output that refused inputs for want of room names its disk as full, not
// the input that met it, and says what it holds after all.
struct RoomCase {
    const char* name;
    JoinReport report;
    std::vector<std::string> lines;
};

class OutOfRoomLines : public ::testing::TestWithParam<RoomCase> {};

TEST_P(OutOfRoomLines, NameTheOutputsDiskAndWhatItHolds) { EXPECT_EQ(report_lines(GetParam().report), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutOfRoomLines,
    ::testing::Values(
        RoomCase{"QuotaReached",
                 report_of({input("/v/a.mpg", InputStatus::Joined, 2), input("/v/b.mpg", InputStatus::CannotWrite, 9, EDQUOT),
                            input("/v/c.mpg", InputStatus::Joined, 1)}),
                 {"/v/b.mpg: Not joined: the output's disk is full (mpg-2140.mpg)",
                  "mpg-2140.mpg holds only /v/a.mpg and /v/c.mpg"}},
        RoomCase{"ManyJoinedAreCounted",
                 report_of({input("/v/1.mpg", InputStatus::Joined, 2), input("/v/2.mpg", InputStatus::Joined, 2),
                            input("/v/3.mpg", InputStatus::CannotOpen, 0, ENOENT), input("/v/4.mpg", InputStatus::Joined, 2),
                            input("/v/5.mpg", InputStatus::Joined, 2), input("/v/6.mpg", InputStatus::CannotWrite, 9, ENOSPC)}),
                 {"/v/3.mpg: No such file or directory",
                  "/v/6.mpg: Not joined: the output's disk is full (mpg-2140.mpg)", "mpg-2140.mpg holds 4 of the 6 files"}},
        // Nothing fitted: the nothing-joined line says that no output was made.
        RoomCase{"NothingFitted",
                 report_of({input("/v/a.mpg", InputStatus::CannotWrite, 9, ENOSPC)}, true),
                 {"/v/a.mpg: Not joined: the output's disk is full (mpg-2140.mpg)",
                  "nothing joined; /home/u/Videos/Zarvik/mpg-2140.mpg not made"}},
        RoomCase{"NoInputRefused",
                 report_of({input("/v/a.mpg", InputStatus::Joined, 2), input("/v/b.mpg", InputStatus::CannotOpen, 0, EACCES)}),
                 {"/v/b.mpg: Permission denied"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The notification says what the window's dialog says, where an earlier
// output went included, under a title that tells a failure at once; what was
// made comes first, since a server may show only the first few lines.
struct NotificationCase {
    const char* name;
    JoinReport report;
    std::string summary;
    std::string body;
};

JoinReport with_earlier_in_trash(JoinReport report) {
    report.set_aside = SetAsideOutput{.reason = SetAsideReason::EarlierOutput,
                                      .place = SetAsidePlace::Trash,
                                      .path = "/home/u/.local/share/Trash/files/mpg-2140.mpg"};
    return report;
}

// One joined input, then `missing` inputs that are not there, named by
// `name_of(i)`.
template <typename Name>
JoinReport with_missing(std::size_t missing, Name name_of) {
    JoinReport report = report_of({input("/v/a.mpg", InputStatus::Joined, 2)});
    for (std::size_t i = 1; i <= missing; ++i) report.inputs.push_back(input(name_of(i), InputStatus::CannotOpen, 0, ENOENT));
    return report;
}
std::string numbered(std::size_t i) { return "/v/m" + std::to_string(i) + ".mpg"; }

class NotificationWords : public ::testing::TestWithParam<NotificationCase> {};

TEST_P(NotificationWords, AreTheOutcomesWithItsTitle) {
    const NotificationCase& c = GetParam();
    const NotificationText text = notification_text(c.report);
    const JoinOutcome outcome = outcome_of(c.report);
    EXPECT_EQ(text.summary, c.summary);
    EXPECT_EQ(text.body, c.body);
    EXPECT_EQ(text.output_made, outcome.output_made);
    EXPECT_EQ(text.failed, outcome.failed);
}

const std::string kMadeFromTheRest = "mpg-2140.mpg was made from the rest, 1 file (2 bytes), in /home/u/Videos/Zarvik.";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, NotificationWords,
    ::testing::Values(
        NotificationCase{"AllJoined", report_of({input("/v/a.mpg", InputStatus::Joined, 2)}),
                         "Joined 1 file into mpg-2140.mpg (2 bytes)",
                         "mpg-2140.mpg was made from 1 file (2 bytes), in /home/u/Videos/Zarvik."},
        NotificationCase{"EarlierInTheTrash", with_earlier_in_trash(report_of({input("/v/a.mpg", InputStatus::Joined, 2)})),
                         "Joined 1 file into mpg-2140.mpg (2 bytes); the earlier mpg-2140.mpg is in the Trash",
                         "mpg-2140.mpg was made from 1 file (2 bytes), in /home/u/Videos/Zarvik. The earlier mpg-2140.mpg is in the Trash."},
        NotificationCase{"SomeNotJoined",
                         with_earlier_in_trash(report_of({input("/v/a.mpg", InputStatus::Joined, 2),
                                                          input("/v/clips", InputStatus::NotRegularFile, 0, EISDIR)})),
                         "Not everything was joined",
                         kMadeFromTheRest + " The earlier mpg-2140.mpg is in the Trash.\n\nNot joined:\n/v/clips: Is a folder"},
        NotificationCase{"NothingJoined", report_of({input("/v/clips", InputStatus::NotRegularFile, 0, EISDIR)}, true),
                         "No output was made",
                         "Nothing could be joined, so no output was made. Any earlier mpg-2140.mpg is untouched.\n\nNot "
                         "joined:\n/v/clips: Is a folder"},
        // Four are all shown: "and 1 more" would take the line the fourth takes.
        NotificationCase{"FourNotJoined", with_missing(4, numbered), "Not everything was joined",
                         kMadeFromTheRest + "\n\nNot joined:\n/v/m1.mpg: No such file or directory\n/v/m2.mpg: No such file "
                                            "or directory\n/v/m3.mpg: No such file or directory\n/v/m4.mpg: No such file or directory"},
        NotificationCase{"ManyNotJoined", with_missing(300, numbered), "Not everything was joined",
                         kMadeFromTheRest + "\n\nNot joined:\n/v/m1.mpg: No such file or directory\n/v/m2.mpg: No such file "
                                            "or directory\n/v/m3.mpg: No such file or directory\nand 297 more"},
        // A path deep in folders keeps its start, and its end where the name and the reason are.
        NotificationCase{"LongPath", with_missing(1, [](std::size_t) { return "/v/" + std::string(300, 'd') + "/\u00e9t\u00e9.mpg"; }),
                         "Not everything was joined",
                         kMadeFromTheRest + "\n\nNot joined:\n/v/" + std::string(117, 'd') + "\u2026" + std::string(83, 'd') +
                             "/\u00e9t\u00e9.mpg: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// However many inputs failed, and however long their paths, the body stays a
// few lines of a few kilobytes (it goes to the notifier as one argument).
TEST(NotificationBody, IsBoundedWhateverFails) {
    const JoinReport report =
        with_missing(10000, [](std::size_t i) { return "/v/" + std::string(4000, 'd') + "/" + std::to_string(i) + ".mpg"; });
    const NotificationText text = notification_text(report);
    EXPECT_LT(text.body.size(), 2000u);
    EXPECT_TRUE(text.body.ends_with("\nand 9997 more")) << text.body;
}

}  // namespace
}  // namespace zarvik
