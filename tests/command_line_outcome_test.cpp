// What a command-line run says besides its error lines: the progress line on a
// terminal, and the words of the desktop notification for a run without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>

#include "front/join_outcome.h"
#include "front/notification_text.h"
#include "front/progress_line.h"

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

// A report's paths are its list's; here the test holds them, for the whole run.
std::string_view held(std::string path) {
    static std::deque<std::string> paths;
    return paths.emplace_back(std::move(path));
}

InputReport input(std::string path, InputStatus status, std::uint64_t size = 0, int error = 0) {
    InputReport report;
    report.path = held(std::move(path));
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

// The notification says what the window's dialog says, where an earlier
// output went included, under a title that tells a failure at once.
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

class NotificationWords : public ::testing::TestWithParam<NotificationCase> {};

TEST_P(NotificationWords, AreTheOutcomesWithItsTitle) {
    const NotificationCase& c = GetParam();
    const NotificationText text = notification_text(c.report);
    const JoinOutcome outcome = outcome_of(c.report);
    EXPECT_EQ(text.summary, c.summary);
    EXPECT_EQ(text.body, c.body);
    EXPECT_EQ(text.body, dialog_text(outcome)) << "the window's dialog says otherwise";
    EXPECT_EQ(text.output_made, outcome.output_made);
    EXPECT_EQ(text.failed, outcome.failed);
}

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
                         "Not joined:\n/v/clips: Is a folder\n\nmpg-2140.mpg was made from the rest, 1 file (2 bytes), in "
                         "/home/u/Videos/Zarvik. The earlier mpg-2140.mpg is in the Trash."},
        NotificationCase{"NothingJoined", report_of({input("/v/clips", InputStatus::NotRegularFile, 0, EISDIR)}, true),
                         "No output was made",
                         "Not joined:\n/v/clips: Is a folder\n\nNothing could be joined, so no output was made. Any earlier "
                         "mpg-2140.mpg is untouched."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik
