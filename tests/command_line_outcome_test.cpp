// What a command-line run says besides its error lines: the progress line on a
// terminal, and the words of the desktop notification for a run without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

TEST_F(ProgressLineTest, AShortJoinLeavesTheTerminalAsItWas) {
    {
        ProgressLine line(terminal, [this] { return now; });
        for (std::size_t i = 0; i < 3; ++i) line.update(JoinProgress{i, 3, 5, 10});
    }
    EXPECT_EQ(written(), "");
}

InputReport input(std::string path, InputStatus status, std::uint64_t size = 0, int error = 0,
                  ClipFormat format = ClipFormat::Other) {
    InputReport report;
    report.path = std::move(path);
    report.status = status;
    report.size = size;
    report.error = error;
    report.format = format;
    return report;
}

struct NotificationCase {
    const char* name;
    JoinReport report;
    bool replaced_earlier;
    NotificationText expected;
};

class NotificationWords : public ::testing::TestWithParam<NotificationCase> {};

TEST_P(NotificationWords, SayWhatWasJoinedWhereAndWhatWasNot) {
    const NotificationCase& c = GetParam();
    const NotificationText text = notification_text(c.report, c.replaced_earlier);
    EXPECT_EQ(text.summary, c.expected.summary);
    EXPECT_EQ(text.body, c.expected.body);
    EXPECT_EQ(text.output_made, c.expected.output_made);
    EXPECT_EQ(text.failed, c.expected.failed);
}

const std::string kOutput = "/home/u/Videos/Zarvik/mpg-2140.mpg";

JoinReport report_of(std::vector<InputReport> inputs, int output_error = 0, bool nothing_joined = false) {
    JoinReport report;
    report.output_path = kOutput;
    report.output_error = output_error;
    report.nothing_joined = nothing_joined;
    report.inputs = std::move(inputs);
    return report;
}

std::vector<InputReport> many_missing(int count) {
    std::vector<InputReport> inputs{input("/v/a.mpg", InputStatus::Joined, 1)};
    for (int i = 0; i < count; ++i)
        inputs.push_back(input("/v/gone" + std::to_string(i), InputStatus::CannotOpen, 0, ENOENT));
    return inputs;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, NotificationWords,
    ::testing::Values(NotificationCase{"AllJoined",
                                       report_of({input("/v/a.mpg", InputStatus::Joined, 1'500'000),
                                                  input("/v/b.mpg", InputStatus::Joined, 2'000'000)}),
                                       false,
                                       {"Joined 2 files into mpg-2140.mpg",
                                        "mpg-2140.mpg (3.5 MB) is in /home/u/Videos/Zarvik.", true, false}},
                      NotificationCase{"EarlierReplaced",
                                       report_of({input("/v/a.mpg", InputStatus::Joined, 1)}),
                                       true,
                                       {"Joined 1 file into mpg-2140.mpg",
                                        "mpg-2140.mpg (1 byte) is in /home/u/Videos/Zarvik. "
                                        "It took the place of an earlier "
                                        "mpg-2140.mpg.",
                                        true, false}},
                      NotificationCase{"SomeNotJoined",
                                       report_of({input("/v/a.mpg", InputStatus::Joined, 999),
                                                  input("/v/clips", InputStatus::NotRegularFile, 0, EISDIR),
                                                  input("/v/c.mp4", InputStatus::Joined, 1000, 0, ClipFormat::Mp4)}),
                                       false,
                                       {"Joined 2 of 3 files into mpg-2140.mpg",
                                        "mpg-2140.mpg (2.0 kB) is in /home/u/Videos/Zarvik.\nNot "
                                        "joined:\nclips: Is a directory\n"
                                        "Joined, with a warning:\nc.mp4: " +
                                            clip_format_warning(ClipFormat::Mp4),
                                        true, true}},
                      NotificationCase{"NothingJoined",
                                       report_of({input("/v/clips", InputStatus::NotRegularFile, 0, EISDIR)}, 0, true),
                                       false,
                                       {"No output was made",
                                        "Nothing could be joined. An earlier mpg-2140.mpg, if there is "
                                        "one, is as it was.\n"
                                        "Not joined:\nclips: Is a directory",
                                        false, true}},
                      NotificationCase{"OutputNotMade",
                                       report_of({input("/v/a.mpg", InputStatus::NotAttempted)}, EACCES),
                                       false,
                                       {"No output was made",
                                        "mpg-2140.mpg could not be made in /home/u/Videos/Zarvik: "
                                        "Permission denied. An earlier "
                                        "mpg-2140.mpg, if there is one, is as it was.",
                                        false, true}},
                      NotificationCase{"LongListCut",
                                       report_of(many_missing(10)),
                                       false,
                                       {"Joined 1 of 11 files into mpg-2140.mpg",
                                        "mpg-2140.mpg (1 byte) is in /home/u/Videos/Zarvik.\nNot joined:\n"
                                        "gone0: No such file or directory\ngone1: No such file or "
                                        "directory\n"
                                        "gone2: No such file or directory\ngone3: No such file or "
                                        "directory\n"
                                        "gone4: No such file or directory\ngone5: No such file or "
                                        "directory\n"
                                        "gone6: No such file or directory\ngone7: No such file or "
                                        "directory\n... and 2 more",
                                        true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalSizeInWords, DecimalUnitsWithOneDecimal) {
    EXPECT_EQ(decimal_size_in_words(0), "0 bytes");
    EXPECT_EQ(decimal_size_in_words(1), "1 byte");
    EXPECT_EQ(decimal_size_in_words(999), "999 bytes");
    EXPECT_EQ(decimal_size_in_words(1000), "1.0 kB");
    EXPECT_EQ(decimal_size_in_words(999'949), "999.9 kB");
    EXPECT_EQ(decimal_size_in_words(999'950), "1.0 MB");
    EXPECT_EQ(decimal_size_in_words(2'147'483'648), "2.1 GB");
}

}  // namespace
}  // namespace zarvik
