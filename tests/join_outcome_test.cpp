// What the drop window says after a drop, on either platform: the outcome
// made from the engine's report and its words (tooltip, dialog), one case a
// row. The reports are made by hand; the platform's error codes give the
// reasons in the platform's own words.
#include "front/join_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "join/system_error.h"

namespace zarvik {
namespace {

#ifdef _WIN32
// The cases name the platform's own error codes, so that system_error_text() yields the words the
// platform itself uses for each reason.
constexpr int kNoSuchFile = 2;   // ERROR_FILE_NOT_FOUND
constexpr int kIsAFolder = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr int kOutOfMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
constexpr int kNotAllowed = 5;   // ERROR_ACCESS_DENIED
#else
constexpr int kNoSuchFile = ENOENT;
constexpr int kIsAFolder = EISDIR;
constexpr int kOutOfMemory = ENOMEM;
constexpr int kNotAllowed = EACCES;
#endif

// The folder ends in a slash so that kFolder + name is a full path; the dialog names the folder as
// "/videos", without the slash.
const std::string kFolder = "/videos/";
// Every case's output is "/videos/mpg-2140.mpg", and the test expects its output_name to be the
// bare "mpg-2140.mpg".
const std::string kOutput = kFolder + "mpg-2140.mpg";

// A report's paths are its list's; here the test holds them, for the whole run.
std::string_view held(std::string path) {
    // A deque keeps its elements in place as it grows, so each string_view handed out stays valid
    // for the whole run; a vector could move them when it reallocates, leaving earlier reports'
    // paths dangling.
    static std::deque<std::string> paths;
    return paths.emplace_back(std::move(path));
}

// A clip the join took: its size counts toward the summary's total, and its format decides any
// warning; ClipFormat::Other raises none in these cases.
InputReport joined(const std::string& name, std::uint64_t size, ClipFormat format = ClipFormat::Other) {
    return InputReport{.path = held(kFolder + name), .size = size, .status = InputStatus::Joined, .format = format};
}

// A path that was left out: it has a status and a platform error code but no size; the Abandoned
// and FolderNotWritable cases pass 0 as the code for NotAttempted.
InputReport left_out(const std::string& name, InputStatus status, int error) {
    return InputReport{.path = held(kFolder + name), .error = error, .status = status};
}

#ifdef _WIN32
const std::string kTrash = "the Recycle Bin";
#else
const std::string kTrash = "the Trash";
#endif

// A report for kOutput with nothing set aside, and nothing_joined worked out from the inputs
// rather than written into each case.
JoinReport report_of(std::vector<InputReport> inputs) {
    JoinReport report{.output_path = kOutput, .inputs = std::move(inputs), .set_aside = std::nullopt};
    bool any_joined = false;
    for (const InputReport& input : report.inputs) any_joined |= input.status == InputStatus::Joined;
    // nothing_joined is true only when there are inputs and none of them joined. {folder} gives
    // true, {folder, a.mpg} gives false, and an empty list gives false, so a failure with no
    // inputs must come from output_error.
    report.nothing_joined = !report.inputs.empty() && !any_joined;
    return report;
}

// A join of a.mpg whose earlier output, or its own, was set aside.
JoinReport set_aside_report(SetAsideReason reason, SetAsidePlace place) {
    // One joined 5-byte a.mpg. The set-aside file is "/videos/mpg-2140 (earlier).mpg", which the
    // words give as "kept as mpg-2140 (earlier).mpg".
    JoinReport report = report_of({joined("a.mpg", 5)});
    report.set_aside = SetAsideOutput{.reason = reason, .place = place, .path = kFolder + "mpg-2140 (earlier).mpg"};
    return report;
}

// One row of the table: the report and the items that are not local files go in; the rest is what
// the outcome and its words must be.
struct OutcomeCase {
    const char* name;
    JoinReport report;
    // Raw items, such as a web address, that each become a not-joined line through
    // not_a_local_file() before outcome_of() sees them.
    std::vector<std::string> not_local_items;
    bool output_made;
    bool failed;
    std::string headline;
    std::string summary;
    std::vector<std::string> dialog_says;  // empty: the tooltip says it all, no dialog
    // A notice is expected only in the cases that replaced an earlier output; it defaults to empty
    // so that the other rows can leave it out.
    std::string notice = "";               // shown beside the window by itself
};

// Makes gtest print the row's name, rather than the bytes of the struct, when a case fails.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class Outcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcome, AndItsWords) {
    const OutcomeCase& c = GetParam();
    std::vector<std::string> not_joined_items;
    // Builds the not-joined items in the same way the window does for its own dropped items.
    for (const std::string& item : c.not_local_items) not_joined_items.push_back(not_a_local_file(item));
    const JoinOutcome outcome = outcome_of(c.report, not_joined_items);
    EXPECT_EQ(outcome.output_made, c.output_made);
    EXPECT_EQ(outcome.failed, c.failed);
    // Every case's report uses kOutput, so the path and the name must match it even when no output
    // was made.
    EXPECT_EQ(outcome.output_path, kOutput);
    EXPECT_EQ(outcome.output_name, "mpg-2140.mpg");
    EXPECT_EQ(outcome.headline, c.headline);
    EXPECT_EQ(outcome.summary, c.summary);

    // The tooltip: the summary, how to see the output when there is one, and
    // what the window is for.
    const std::string tip = window_tip(false, &outcome);
    // rfind(..., 0) == 0 checks for a prefix: the tip must begin with the summary followed by its
    // own line.
    EXPECT_EQ(tip.rfind(c.summary + "\n", 0), 0u) << tip;
    // The double-click hint is present exactly when there is an output to open.
    EXPECT_EQ(tip.find("Double-click") != std::string::npos, c.output_made) << tip;
    // Whatever comes before it, the tip's last line always says what the window is for.
    EXPECT_EQ(tip.substr(tip.rfind('\n') + 1), "Drop video clips here to join them");
    // The menu item names the output only when one was made; otherwise it falls back to a general
    // label.
    EXPECT_EQ(show_in_folder_item(&outcome),
              c.output_made ? "Show mpg-2140.mpg in Its Folder" : "Show Output in Its Folder");

    // needs_telling() is what decides whether a dialog appears, so it must agree with whether the
    // row lists dialog words.
    EXPECT_EQ(outcome.needs_telling(), !c.dialog_says.empty());
    EXPECT_EQ(outcome.notice, c.notice);
    // Rows that expect no dialog stop here, because they have no dialog text to check.
    if (c.dialog_says.empty()) return;
    const std::string text = dialog_text(outcome);
    for (const std::string& words : c.dialog_says)
        EXPECT_NE(text.find(words), std::string::npos) << words << " not in:\n" << text;
    // The dialog ends with what_became, the sentence that says what came of the output, whatever
    // else appears above it.
    EXPECT_EQ(text.substr(text.size() - outcome.what_became.size()), outcome.what_became) << text;
    // The title is the headline behind the program's name. This holds only in the rows that have a
    // dialog; the ones without a dialog have an empty headline.
    EXPECT_EQ(dialog_title(outcome), "Zarvik: " + c.headline);
}

// The rows' sizes show the summary's arithmetic: FolderAndAFile's 1500 bytes reads "1.5 kB", and
// Mp4's 5 + 12 gives "17 bytes". OutOfMemory and FolderNotWritable fail through output_error
// rather than through their inputs. The lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Drops, Outcome,
    ::testing::Values(
        OutcomeCase{"Joined",
                    report_of({joined("a.mpg", 5)}),
                    {},
                    true,
                    false,
                    "",
                    "Joined 1 file into mpg-2140.mpg (5 bytes)",
                    {}},
        OutcomeCase{"FolderAlone",
                    report_of({left_out("folder", InputStatus::NotRegularFile, kIsAFolder)}),
                    {},
                    false,
                    true,
                    "No output was made",
                    "Nothing joined: no output made",
                    {"Not joined:\n/videos/folder: Is a folder",
                     "Nothing could be joined, so no output was made. Any earlier mpg-2140.mpg is untouched."}},
        OutcomeCase{"FolderAndAFile",
                    report_of({left_out("folder", InputStatus::NotRegularFile, kIsAFolder), joined("a.mpg", 1500)}),
                    {},
                    true,
                    true,
                    "Not everything was joined",
                    "Joined 1 file into mpg-2140.mpg (1.5 kB)",
                    {"/videos/folder: Is a folder",
                     "mpg-2140.mpg was made from the rest, 1 file (1.5 kB), in /videos."}},
        OutcomeCase{"Missing",
                    report_of({left_out("missing.mpg", InputStatus::CannotOpen, kNoSuchFile)}),
                    {},
                    false,
                    true,
                    "No output was made",
                    "Nothing joined: no output made",
                    {"/videos/missing.mpg: " + system_error_text(kNoSuchFile), "no output"}},
        OutcomeCase{"Mp4",
                    report_of({joined("a.mpg", 5), joined("movie.mp4", 12, ClipFormat::Mp4)}),
                    {},
                    true,
                    false,
                    "Joined, with a warning",
                    "Joined 2 files into mpg-2140.mpg (17 bytes)",
                    {"Joined, but not likely to play in the output:\n/videos/movie.mp4: an MP4 or QuickTime file, "
                     "which does not join end to end: a player shows it only when it comes first",
                     "made from both files (17 bytes)"}},
        OutcomeCase{"NotAVideo",
                    report_of({joined("a.mpg", 5), joined("notes.txt", 3, ClipFormat::Text)}),
                    {},
                    true,
                    false,
                    "Joined, with a warning",
                    "Joined 2 files into mpg-2140.mpg (8 bytes)",
                    {"Joined, but not likely to play in the output:\n/videos/notes.txt: a text file, not a video: it is "
                     "joined as it stands",
                     "made from both files (8 bytes)"}},
        OutcomeCase{"NotALocalFile",
                    report_of({joined("a.mpg", 5)}),
                    {"https://example.com/web.mpg"},
                    true,
                    true,
                    "Not everything was joined",
                    "Joined 1 file into mpg-2140.mpg (5 bytes)",
                    {"Not joined:\nhttps://example.com/web.mpg: not a local file", "made from the rest, 1 file"}},
        OutcomeCase{"Abandoned",
                    JoinReport{.output_path = kOutput,
                               .abandoned = true,
                               .inputs = {joined("a.mpg", 5), left_out("b.mpg", InputStatus::NotAttempted, 0)},
                               .set_aside = std::nullopt},
                    {},
                    false,
                    true,
                    "No output was made",
                    "Join abandoned: no output made",
                    {"The join was abandoned: mpg-2140.mpg was not made."}},
        OutcomeCase{"OutOfMemory",
                    JoinReport{.output_path = kOutput, .output_error = kOutOfMemory, .inputs = {}, .set_aside = std::nullopt},
                    {},
                    false,
                    true,
                    "No output was made",
                    "No output made: " + system_error_text(kOutOfMemory),
                    {kOutput + " could not be made: " + system_error_text(kOutOfMemory) +
                     ". Any earlier mpg-2140.mpg is untouched."}},
        // Nothing of a finished join is lost: where the earlier output went,
        // or this join's own when the name stays another's, is said.
        OutcomeCase{"EarlierOutputInTheTrash",
                    set_aside_report(SetAsideReason::EarlierOutput, SetAsidePlace::Trash),
                    {},
                    true,
                    false,
                    "",
                    "Joined 1 file into mpg-2140.mpg (5 bytes); the earlier mpg-2140.mpg is in " + kTrash,
                    {},
                    "mpg-2140.mpg replaced an earlier one of the same minute: the earlier one is in " + kTrash + "."},
        OutcomeCase{"EarlierOutputKeptBeside",
                    set_aside_report(SetAsideReason::EarlierOutput, SetAsidePlace::Folder),
                    {},
                    true,
                    false,
                    "",
                    "Joined 1 file into mpg-2140.mpg (5 bytes); the earlier mpg-2140.mpg is kept as "
                    "mpg-2140 (earlier).mpg",
                    {},
                    "mpg-2140.mpg replaced an earlier one of the same minute: the earlier one is kept as "
                    "mpg-2140 (earlier).mpg."},
        OutcomeCase{"ALaterJoinHoldsTheName",
                    set_aside_report(SetAsideReason::StartedEarlier, SetAsidePlace::Trash),
                    {},
                    false,
                    true,
                    "The output went to " + kTrash,
                    "Joined 1 file (5 bytes); a join that started later holds mpg-2140.mpg; this join's output is "
                    "in " + kTrash,
                    {"A join that started later holds mpg-2140.mpg; this join's output is in " + kTrash + "."}},
        OutcomeCase{"TheEarlierOutputIsInUse",
                    set_aside_report(SetAsideReason::NameInUse, SetAsidePlace::Folder),
                    {},
                    false,
                    true,
                    "The output is kept as mpg-2140 (earlier).mpg",
                    "Joined 1 file (5 bytes); the earlier mpg-2140.mpg is in use by another program; this join's "
                    "output is kept as mpg-2140 (earlier).mpg",
                    {"The earlier mpg-2140.mpg is in use by another program"}},
        OutcomeCase{"FolderNotWritable",
                    JoinReport{.output_path = kOutput,
                               .output_error = kNotAllowed,
                               .output_not_begun = true,
                               .inputs = {left_out("a.mpg", InputStatus::NotAttempted, 0)},
                               .set_aside = std::nullopt},
                    {},
                    false,
                    true,
                    "No output was made",
                    "No output made: " + system_error_text(kNotAllowed),
                    {kOutput + " could not be made: " + system_error_text(kNotAllowed),
                     "Outputs go beside the program, in /videos, where writing is not allowed: move the program to "
                     "a folder of yours"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The mark on the picture tells a replaced earlier output apart from a plain
// success without hovering; where a dialog tells the drop's news, the dialog
// says it too, and the mark is the warning.
TEST(OutcomeWords, TheMarkOnThePicture) {
    // The replaced earlier output with a folder left out in front of a.mpg: leaving out an input
    // outranks the replacement.
    JoinReport replaced_and_left_out = set_aside_report(SetAsideReason::EarlierOutput, SetAsidePlace::Trash);
    replaced_and_left_out.inputs.insert(replaced_and_left_out.inputs.begin(),
                                        left_out("folder", InputStatus::NotRegularFile, kIsAFolder));
    // The replaced earlier output beside an MP4 warning: the warning outranks the replacement.
    JoinReport replaced_with_warning = set_aside_report(SetAsideReason::EarlierOutput, SetAsidePlace::Folder);
    replaced_with_warning.inputs.push_back(joined("movie.mp4", 12, ClipFormat::Mp4));
    // Each tuple holds a name for the failure message, a report, and the mark it must give.
    const std::tuple<const char*, JoinReport, OutcomeMark> cases[] = {
        {"joined", report_of({joined("a.mpg", 5)}), OutcomeMark::Done},
        {"earlier output in the trash", set_aside_report(SetAsideReason::EarlierOutput, SetAsidePlace::Trash),
         OutcomeMark::Replaced},
        {"earlier output kept beside", set_aside_report(SetAsideReason::EarlierOutput, SetAsidePlace::Folder),
         OutcomeMark::Replaced},
        {"replaced, and a folder left out", replaced_and_left_out, OutcomeMark::Warning},
        {"replaced, with a warning", replaced_with_warning, OutcomeMark::Warning},
        {"own output set aside", set_aside_report(SetAsideReason::StartedEarlier, SetAsidePlace::Trash),
         OutcomeMark::Warning},
        {"nothing joined", report_of({left_out("missing.mpg", InputStatus::CannotOpen, kNoSuchFile)}),
         OutcomeMark::Warning},
    };
    for (const auto& [name, report, mark] : cases) {
        // Only the report is passed here: none of these rows has items that are not local files.
        const JoinOutcome outcome = outcome_of(report);
        EXPECT_EQ(outcome.mark(), mark) << name;
        // A separate notice appears only for the Replaced mark. When a warning covers a
        // replacement, the notice's words move into the dialog instead.
        EXPECT_EQ(outcome.notice.empty(), mark != OutcomeMark::Replaced) << name << ": " << outcome.notice;
        // What the notice would have said is in the dialog.
        if (mark == OutcomeMark::Warning && report.set_aside && outcome.output_made) {
            EXPECT_NE(dialog_text(outcome).find("The earlier mpg-2140.mpg "), std::string::npos) << name;
        }
    }
}

// The advice to move the program is for a folder that could not be written
// from the start, not for a disk that failed during the join.
TEST(OutcomeWords, MoveTheProgramOnlyWhenItsFolderRefusedTheOutput) {
    // Each row gives the output error, whether the output was never begun, and whether advice is
    // expected. Only "not allowed" before the output was begun is advised.
    const std::tuple<const char*, int, bool, bool> cases[] = {
        {"not allowed from the start", kNotAllowed, true, true},
        {"not allowed once begun", kNotAllowed, false, false},
        {"no such folder from the start", kNoSuchFile, true, false},
    };
    for (const auto& [what, error, not_begun, advised] : cases) {
        // A report with no inputs, so that the output error alone decides the outcome.
        const JoinReport report{.output_path = kOutput, .output_error = error, .output_not_begun = not_begun,
                                .inputs = {}, .set_aside = std::nullopt};
        // where_outputs_go() gives the advice text, or an empty one when there is none; the
        // dialog's closing sentence must agree with it.
        EXPECT_EQ(where_outputs_go(report).empty(), !advised) << what;
        EXPECT_EQ(outcome_of(report, {}).what_became.find("move the program") != std::string::npos, advised) << what;
    }
}

TEST(OutcomeWords, SizesInThousands) {
    // Sizes go up in steps of 1000, not 1024, with one decimal. 1536 gives 1.536 kB, shown as "1.5
    // kB". 999'999 bytes rounds to 1000.0 kB, so it moves up to "1.0 MB". 2 << 30 is
    // 2'147'483'648, giving "2.1 GB". The largest uint64_t is about 1.84e19, giving "18.4 EB".
    const std::pair<std::uint64_t, const char*> cases[] = {{0, "0 bytes"},
                                                           {999, "999 bytes"},
                                                           {1000, "1.0 kB"},
                                                           {1536, "1.5 kB"},
                                                           {999'949, "999.9 kB"},
                                                           {999'999, "1.0 MB"},
                                                           {5'000'000, "5.0 MB"},
                                                           {std::uint64_t{2} << 30, "2.1 GB"},
                                                           {std::uint64_t(-1), "18.4 EB"}};
    // The bytes are streamed on failure, so the report shows which size went wrong.
    for (const auto& [bytes, words] : cases) EXPECT_EQ(size_in_words(bytes), words) << bytes;
}

TEST(OutcomeWords, TheTipBeforeAnyDropAndWhileAJoinRuns) {
    // Before any drop there is no outcome, so the tip is only what the window is for.
    EXPECT_EQ(window_tip(false, nullptr), "Drop video clips here to join them");
    const JoinOutcome last = outcome_of(report_of({joined("a.mpg", 5)}));
    // While a join runs, the busy words replace the tip whether or not an earlier outcome exists.
    for (const JoinOutcome* outcome : {static_cast<const JoinOutcome*>(nullptr), &last})
        EXPECT_EQ(window_tip(true, outcome), "A join is running: drop more clips when it is done");
    // busy_tip() must give the same words that window_tip() gives while a join is running.
    EXPECT_EQ(busy_tip(), "A join is running: drop more clips when it is done");
}

}  // namespace
}  // namespace zarvik
