// The drop window driven by drop events, as the window system would deliver
// them: what gets joined, what is refused, and what a join in progress does to
// the window. The program's folder is a TempFolder, so the output lands there.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <new>
#include <set>
#include <utility>

#include "front/command_line.h"
#include "front/form1.h"
#include "front/join_outcome.h"
#include "front/window/artwork.h"
#include "front/window/drop_window.h"
#include "join/join_engine.h"
#include "support/test_support.h"
#include "window/qt_test_support.h"

namespace zarvik {
namespace {

using testing::folder_entries;
using testing::read_file;
using testing::files;
using testing::TempFolder;
using testing::wait_for;
using testing::write_file;

constexpr Qt::DropActions kOffered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;


struct DragOutcome {
    bool entered = false;  // the window took the drag, with the copy cursor
    bool dropped = false;
};

// Drags `data` onto the middle of the window and drops it there.
DragOutcome drag_and_drop(QWidget& window, const QMimeData& data, bool drop_even_if_refused = true) {
    const QPoint middle(window.width() / 2, window.height() / 2);
    DragOutcome outcome;
    QDragEnterEvent enter(middle, kOffered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    outcome.entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    if (!outcome.entered && !drop_even_if_refused) return outcome;
    QDropEvent drop(middle, kOffered, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    outcome.dropped = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    return outcome;
}

QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

class DropWindowTest : public ::testing::Test {
protected:
    DropWindowTest() {
        form.Form_Load(CommandLine{}, program_folder / "zarvik");
        window.show();
    }
    ~DropWindowTest() override { window.close(); }

    // Drops `paths` and waits for the join to end; returns what it printed.
    std::string drop_and_wait(const std::vector<std::string>& paths) {
        ::testing::internal::CaptureStderr();
        const DragOutcome outcome = drag_and_drop(window, *files(paths));
        const bool ended = wait_for([&] { return !window.join_worker().running(); });
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(outcome.entered && outcome.dropped);
        EXPECT_TRUE(ended) << "the join did not end";
        return printed;
    }

    std::string output() { return read_file(testing::the_output_in(program_folder.path())); }

    bool shows_wait_cursor() const {
        return window.testAttribute(Qt::WA_SetCursor) && window.cursor().shape() == Qt::WaitCursor;
    }

    TempFolder program_folder;
    TempFolder clips;
    Form1 form;
    DropWindow window{form};
};

TEST_F(DropWindowTest, LooksLikeZarvik) {
    EXPECT_EQ(window.windowTitle(), "Zarvik");
    EXPECT_EQ(window.size(), QSize(91, 35));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window can be resized";
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window.windowIcon().isNull());
    // The icon's other sizes follow the first frame, for this window and the program's others.
    EXPECT_TRUE(wait_for([&] { return window.windowIcon().availableSizes().contains(QSize(256, 256)); }))
        << "the icon's sizes drawn from the SVG never came";
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(16, 16)));

    // The picture, unscaled, in the top-left corner; the window's own colour
    // everywhere else.
    ASSERT_EQ(window.picture().size(), QSize(32, 32));
    const QColor background = window.palette().color(QPalette::Window);
    QImage expected(32, 32, QImage::Format_RGB32);
    expected.fill(background);
    QPainter(&expected).drawImage(0, 0, window.picture().toImage());
    const QImage shown = window.grab().toImage().scaled(91, 35);  // one pixel per logical pixel
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) differing += pixel(shown, x, y) != pixel(expected, x, y);
    EXPECT_EQ(differing, 0) << "pixels of the picture not shown as drawn";
    EXPECT_NE(pixel(shown, 16, 18), background.rgb() & 0xFFFFFF) << "no picture where the film strip should be";
    for (const QPoint at : {QPoint(32, 0), QPoint(60, 16), QPoint(90, 34), QPoint(0, 34), QPoint(31, 32)})
        EXPECT_EQ(pixel(shown, at.x(), at.y()), background.rgb() & 0xFFFFFF) << at.x() << "," << at.y();
}

// On a screen of scale 2 the picture is drawn for its pixels, not the 32 x 32
// one doubled: that would make every 2 x 2 block of pixels one colour.
TEST(Artwork, IsDrawnForTheScreensPixels) {
    EXPECT_EQ(picture_for(1.0).size(), QSize(32, 32));
    for (const qreal ratio : {1.25, 2.0, 3.0}) {
        const QPixmap picture = picture_for(ratio);
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(32, 32)) << ratio;
        EXPECT_EQ(picture.size(), QSize(std::lround(32 * ratio), std::lround(32 * ratio))) << ratio;
    }
    const QImage doubled = picture_for(2.0).toImage();
    int blocks_of_several_colours = 0;
    for (int y = 0; y < 64; y += 2)
        for (int x = 0; x < 64; x += 2) {
            const QRgb first = doubled.pixel(x, y);
            blocks_of_several_colours += doubled.pixel(x + 1, y) != first || doubled.pixel(x, y + 1) != first ||
                                         doubled.pixel(x + 1, y + 1) != first;
        }
    EXPECT_GT(blocks_of_several_colours, 0) << "the picture at scale 2 is the 1x picture blown up";

    const QList<QSize> sizes = application_icon().availableSizes();
    for (const int size : {16, 32, 48, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

// At scale 1 the picture and the icon are their PNGs' very pixels, decoded
// when the program was built (byte order and premultiplying included).
TEST(Artwork, AtScaleOneIsThePngsPixels) {
    const QPixmap picture = picture_for(1.0), icon = first_frame_icon().pixmap(32, 32);
    for (const auto& [shown, file] : {std::pair{&picture, "picture.png"}, std::pair{&icon, "icon.png"}}) {
        const QImage expected = QImage(QStringLiteral(ZARVIK_ART_FOLDER "/") + QLatin1String(file))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull()) << file;
        EXPECT_EQ(shown->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected) << file;
    }
}

TEST_F(DropWindowTest, JoinsTheDroppedFilesInSortedOrder) {
    QDir().mkpath(QString::fromStdString(clips / "more"));
    write_file(clips / "b.mpg", "bee ");
    write_file(clips / "more/C.mpg", "sea ");
    write_file(clips / "A.mpg", "ay ");
    const std::string printed = drop_and_wait({clips / "b.mpg", clips / "more/C.mpg", clips / "A.mpg"});
    EXPECT_EQ(output(), "ay bee sea ");
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(shows_wait_cursor());
}

TEST_F(DropWindowTest, NextDropJoinsOnlyItsOwnFiles) {
    write_file(clips / "a.mpg", "first ");
    write_file(clips / "b.mpg", "second ");
    drop_and_wait({clips / "a.mpg", clips / "b.mpg"});
    EXPECT_EQ(output(), "first second ");
    std::remove(testing::the_output_in(program_folder.path()).c_str());

    drop_and_wait({clips / "b.mpg"});
    EXPECT_EQ(output(), "second ");
}

TEST_F(DropWindowTest, FolderContributesNothingAndIsReported) {
    QDir().mkpath(QString::fromStdString(clips / "folder"));
    write_file(clips / "folder/inside.mpg", "not joined ");
    write_file(clips / "clip.mpg", "clip ");
    const std::string printed = drop_and_wait({clips / "folder", clips / "clip.mpg"});
    EXPECT_EQ(output(), "clip ");
    EXPECT_EQ(printed, "zarvik: " + clips / "folder" + ": Is a folder\n");
}

// What the window shows after a real drop: its tooltip and mark always; a
// dialog, which leaves the window free for the next drop, when something was
// left out or is of a kind that does not join well. The outcome's words
// themselves are join_outcome_test's; here, that the window shows them, with
// the reasons the drop really met.
struct ShownOutcome {
    const char* name;
    std::vector<std::string> dropped;  // names in `clips`: "folder", "a.mpg", "movie.mp4", "missing.mpg"
    bool output_made;
    std::string summary;  // {name}: the output's
    std::vector<std::string> dialog_names;  // the dialog's lines that name items (in `clips`), with their reasons;
                                            // empty: no dialog
    bool earlier_output = true;             // one of the same minute is there before the drop
};

// `text` with every "{name}" replaced by `name`.
std::string with_name(std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find("{name}")) != std::string::npos;) text.replace(at, 6, name);
    return text;
}

std::vector<std::string> lines_of(const QString& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

class DropOutcomeTest : public DropWindowTest, public ::testing::WithParamInterface<ShownOutcome> {};

TEST_P(DropOutcomeTest, IsShownOnTheWindow) {
    const ShownOutcome& c = GetParam();
    QDir().mkpath(QString::fromStdString(clips / "folder"));
    write_file(clips / "a.mpg", "clip ");
    write_file(clips / "movie.mp4", std::string("\0\0\0\x18" "ftypisom", 12));
    // An earlier output under every name this drop could take.
    const std::time_t now = std::time(nullptr);
    const std::vector<std::string> names = {output_file_name(now), output_file_name(now + 60)};
    if (c.earlier_output)
        for (const std::string& name : names) write_file(program_folder / name, "earlier");

    std::vector<std::string> paths;
    for (const std::string& name : c.dropped) paths.push_back(clips / name);
    drop_and_wait(paths);

    if (c.earlier_output) {
        int replaced = 0;
        for (const std::string& name : names) replaced += read_file(program_folder / name) != "earlier";
        EXPECT_EQ(replaced, c.output_made ? 1 : 0);
    }
    ASSERT_TRUE(window.last_outcome().has_value());
    EXPECT_EQ(window.last_outcome()->output_made, c.output_made);
    EXPECT_TRUE(window.shows_mark());
    const JoinOutcome& outcome = *window.last_outcome();
    EXPECT_EQ(window.toolTip().toStdString(), window_tip(false, &outcome));
    // The earlier output it took the name from is not gone, and the window
    // says where it is.
    EXPECT_NE(std::find(names.begin(), names.end(), outcome.output_name), names.end()) << outcome.output_name;
    EXPECT_EQ(outcome.summary, with_name(c.summary, outcome.output_name));
    // Without hovering: the mark of a replacement and a notice beside the
    // window, where no dialog says it.
    const bool replacement = c.output_made && c.earlier_output && c.dialog_names.empty();
    EXPECT_EQ(outcome.mark() == OutcomeMark::Replaced, replacement);
    if (replacement) {
        ASSERT_NE(window.notice(), nullptr);
        EXPECT_TRUE(window.notice()->isVisible());
        EXPECT_EQ(window.notice()->text().toStdString(), outcome.notice);
        EXPECT_EQ(outcome.notice, with_name("{name} replaced an earlier one of the same minute: the earlier one is in "
                                            "the Trash.",
                                            outcome.output_name));
        EXPECT_FALSE(window.notice()->isActiveWindow()) << "the notice took the focus";
    } else {
        EXPECT_EQ(window.notice(), nullptr);
    }

    QMessageBox* dialog = window.outcome_dialog();
    if (c.dialog_names.empty()) {
        EXPECT_EQ(dialog, nullptr);
        return;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog blocks the window";
    EXPECT_EQ(dialog->windowTitle().toStdString(), dialog_title(outcome));
    EXPECT_EQ(dialog->text().toStdString(), dialog_text(outcome));
    const std::vector<std::string> lines = lines_of(dialog->text());
    for (const std::string& item : c.dialog_names)
        EXPECT_NE(std::find(lines.begin(), lines.end(), clips / item), lines.end())
            << clips / item << " not a line of:\n" << dialog->text().toStdString();
    // Its title bar's close button works, and closing the window takes it
    // along, so that the program can end.
    const QPointer<QMessageBox> shown = dialog;
    EXPECT_TRUE(window.close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isNull() || !shown->isVisible()) << "the dialog outlived the window";
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropOutcomeTest,
    ::testing::Values(
        ShownOutcome{"Joined", {"a.mpg"}, true, "Joined 1 file into {name} (5 bytes)", {}, false},
        ShownOutcome{"JoinedReplacingAnEarlierOutput",
                     {"a.mpg"},
                     true,
                     "Joined 1 file into {name} (5 bytes); the earlier {name} is in the Trash",
                     {}},
        ShownOutcome{"FolderAlone", {"folder"}, false, "Nothing joined: no output made", {"folder: Is a folder"}},
        ShownOutcome{"FolderAndAFile",
                     {"folder", "a.mpg"},
                     true,
                     "Joined 1 file into {name} (5 bytes); the earlier {name} is in the Trash",
                     {"folder: Is a folder"}},
        ShownOutcome{"Missing",
                     {"missing.mpg"},
                     false,
                     "Nothing joined: no output made",
                     {"missing.mpg: No such file or directory"}},
        ShownOutcome{"Mp4",
                     {"a.mpg", "movie.mp4"},
                     true,
                     "Joined 2 files into {name} (17 bytes); the earlier {name} is in the Trash",
                     {"movie.mp4: an MP4 or QuickTime file, which does not join end to end: a player shows it only "
                      "when it comes first, and then stops at its end"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropWindowTest, LocalFilesOfAMixedDropAreJoinedAndTheRestReported) {
    write_file(clips / "clip.mpg", "clip ");
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.com/web.mpg")),
                  QUrl::fromLocalFile(QString::fromStdString(clips / "clip.mpg"))});
    ::testing::internal::CaptureStderr();
    const DragOutcome outcome = drag_and_drop(window, data);
    ASSERT_TRUE(wait_for([&] { return !window.join_worker().running(); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zarvik: https://example.com/web.mpg: not a local file\n");
    EXPECT_TRUE(outcome.entered && outcome.dropped);
    EXPECT_EQ(output(), "clip ");
}

struct RefusedDrop {
    const char* name;
    std::function<void(QMimeData&)> fill;
};

void PrintTo(const RefusedDrop& c, std::ostream* os) { *os << c.name; }

class RefusedDropTest : public DropWindowTest, public ::testing::WithParamInterface<RefusedDrop> {};

TEST_P(RefusedDropTest, StartsNoJoinAndMakesNoOutput) {
    QMimeData data;
    GetParam().fill(data);
    const DragOutcome outcome = drag_and_drop(window, data);
    EXPECT_FALSE(outcome.entered);
    EXPECT_FALSE(outcome.dropped);
    EXPECT_FALSE(window.join_worker().running());
    QCoreApplication::processEvents();
    EXPECT_EQ(folder_entries(program_folder.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Drops, RefusedDropTest,
    ::testing::Values(
        RefusedDrop{"PlainText", [](QMimeData& d) { d.setText(QStringLiteral("/tmp/clip.mpg")); }},
        RefusedDrop{"WebLink", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.com/a.mpg"))}); }},
        RefusedDrop{"FileOnAnotherHost",
                    [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("file://otherhost/tmp/a.mpg"))}); }},
        RefusedDrop{"Image", [](QMimeData& d) { d.setImageData(QImage(4, 4, QImage::Format_RGB32)); }},
        RefusedDrop{"Nothing", [](QMimeData&) {}}),
    [](const ::testing::TestParamInfo<RefusedDrop>& info) { return std::string(info.param.name); });

// Holds the join at its first step of a given input until released (or until
// the window abandons it).
class HeldJoin {
public:
    HeldJoin(JoinWorker& worker, std::size_t hold_at_input) : worker_(worker) {
        worker.set_step_observer([this, hold_at_input](const JoinProgress& progress) {
            if (progress.input_index != hold_at_input) return;
            held_ = true;
            while (!released_ && !worker_.abandoning()) QThread::msleep(1);
        });
    }
    ~HeldJoin() { release(); }
    bool held() const { return held_; }
    void release() { released_ = true; }

private:
    JoinWorker& worker_;
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
};

TEST_F(DropWindowTest, WhileAJoinRunsTheWindowAnswersShowsProgressAndRefusesDrops) {
    write_file(clips / "a.mpg", "first ");
    write_file(clips / "b.mpg", "second ");
    write_file(clips / "late.mpg", "late ");
    HeldJoin join(window.join_worker(), 1);

    ASSERT_TRUE(drag_and_drop(window, *files({clips / "a.mpg", clips / "b.mpg"})).dropped);
    ASSERT_TRUE(wait_for([&] { return join.held(); }));
    EXPECT_TRUE(shows_wait_cursor());
    // Half done: the bar along the bottom reaches about halfway, under the picture.
    const QRgb bar = window.palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    const QRgb background = window.palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    QImage shown;
    ASSERT_TRUE(wait_for([&] {
        shown = window.grab().toImage().scaled(91, 35);
        return pixel(shown, 2, 34) == bar;
    })) << "no progress bar while the join runs";
    EXPECT_EQ(pixel(shown, 40, 33), bar);
    EXPECT_EQ(pixel(shown, 60, 33), background);
    EXPECT_EQ(pixel(shown, 40, 31), background) << "the bar is taller than the space under the picture";

    const DragOutcome refused = drag_and_drop(window, *files({clips / "late.mpg"}));
    EXPECT_FALSE(refused.entered);
    EXPECT_FALSE(refused.dropped);
    const QString busy = QStringLiteral("A join is running: drop more clips when it is done");
    EXPECT_TRUE(QToolTip::isVisible()) << "a refused drag is not told why";
    EXPECT_EQ(QToolTip::text(), busy);

    join.release();
    ASSERT_TRUE(wait_for([&] { return !window.join_worker().running(); }));
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == busy) << "the tip that a join runs outlives the join";
    EXPECT_EQ(output(), "first second ");
    EXPECT_FALSE(shows_wait_cursor());
    shown = window.grab().toImage().scaled(91, 35);
    EXPECT_EQ(pixel(shown, 2, 34), background) << "the bar stays after the join";

    // And the window takes drops again.
    std::remove(testing::the_output_in(program_folder.path()).c_str());
    drop_and_wait({clips / "late.mpg"});
    EXPECT_EQ(output(), "late ");
}

TEST_F(DropWindowTest, RunningOutOfMemoryMidJoinIsReportedAndTheWindowGoesOn) {
    write_file(clips / "a.mpg", "first ");
    write_file(clips / "b.mpg", "second ");
    // Earlier outputs under both names the join could take, across a minute's turn.
    const std::time_t now = std::time(nullptr);
    const std::vector<std::string> earlier = {output_file_name(now), output_file_name(now + 60)};
    for (const std::string& name : earlier) write_file(program_folder / name, "earlier");
    window.join_worker().set_step_observer([](const JoinProgress& progress) {
        if (progress.input_index == 1) throw std::bad_alloc();
    });
    const std::string printed = drop_and_wait({clips / "a.mpg", clips / "b.mpg"});
    // Of the output, named for the minute the join began.
    EXPECT_TRUE(std::any_of(earlier.begin(), earlier.end(), [&](const std::string& name) {
        return printed == "zarvik: " + program_folder / name + ": Cannot allocate memory\n";
    })) << printed;
    for (const std::string& name : earlier) EXPECT_EQ(read_file(program_folder / name), "earlier") << name;
    EXPECT_EQ(folder_entries(program_folder.path()).size(), std::set(earlier.begin(), earlier.end()).size())
        << "the unfinished output was left behind";

    for (const std::string& name : earlier) std::remove((program_folder / name).c_str());
    window.join_worker().set_step_observer({});
    drop_and_wait({clips / "b.mpg", clips / "a.mpg"});
    EXPECT_EQ(output(), "first second ");
}

// Whether `printed` is the one line of a join stopped before its end, about
// the output it would have made, named for `started` or, where the minute
// turned meanwhile, for the next.
bool said_stopped(const std::string& printed, const std::string& program_folder, std::time_t started) {
    for (const std::time_t at : {started, started + 60}) {
        const std::string name = output_file_name(at);
        if (printed == "zarvik: the join was stopped: " + program_folder + name + " not made; any earlier " + name +
                           " is untouched\n")
            return true;
    }
    return false;
}

TEST_F(DropWindowTest, ClosingDuringAJoinAbandonsItAndLeavesNothing) {
    write_file(clips / "a.mpg", testing::random_bytes(1 << 20, 1));
    write_file(clips / "b.mpg", testing::random_bytes(1 << 20, 2));
    HeldJoin join(window.join_worker(), 1);
    window.set_abandon_question([] { return true; });
    const std::time_t started = std::time(nullptr);
    ASSERT_TRUE(drag_and_drop(window, *files({clips / "a.mpg", clips / "b.mpg"})).dropped);
    ASSERT_TRUE(wait_for([&] { return join.held(); }));

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(window.close());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(window.join_worker().running()) << "closed with the join still going";
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(said_stopped(printed, program_folder.path(), started)) << printed;
    // Let anything the join had queued arrive: it must not bring the output back.
    QCoreApplication::processEvents();
    EXPECT_EQ(folder_entries(program_folder.path()), std::vector<std::string>{});
    EXPECT_EQ(folder_entries(clips.path()), (std::vector<std::string>{"a.mpg", "b.mpg"}));
}

TEST_F(DropWindowTest, TheUserIsAskedBeforeAJoinIsAbandoned) {
    write_file(clips / "a.mpg", "first ");
    write_file(clips / "b.mpg", "second ");
    HeldJoin join(window.join_worker(), 1);
    int asked = 0;
    bool answer = false;
    window.set_abandon_question([&] {
        ++asked;
        return answer;
    });
    const std::time_t started = std::time(nullptr);
    ASSERT_TRUE(drag_and_drop(window, *files({clips / "a.mpg", clips / "b.mpg"})).dropped);
    ASSERT_TRUE(wait_for([&] { return join.held(); }));

    window.close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.join_worker().running());

    answer = true;
    ::testing::internal::CaptureStderr();
    window.close();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.join_worker().running());
    EXPECT_TRUE(said_stopped(printed, program_folder.path(), started)) << printed;
    EXPECT_EQ(folder_entries(program_folder.path()), std::vector<std::string>{});
}

// The join ends while the question before closing is up: the question goes,
// and its answer no longer decides anything. The window closes as the user
// asked, unless the outcome it has just shown needs reading.
struct EndsWhileAsked {
    const char* name;
    bool with_a_folder;
};

class CloseQuestionTest : public DropWindowTest, public ::testing::WithParamInterface<EndsWhileAsked> {};

TEST_P(CloseQuestionTest, GoesWhenTheJoinEndsMeanwhile) {
    write_file(clips / "a.mpg", "first ");
    write_file(clips / "b.mpg", "second ");
    std::vector<std::string> dropped = {clips / "a.mpg", clips / "b.mpg"};
    if (GetParam().with_a_folder) {
        QDir().mkdir(QString::fromStdString(clips / "folder"));
        dropped.push_back(clips / "folder");
    }
    HeldJoin join(window.join_worker(), 1);
    ASSERT_TRUE(drag_and_drop(window, *files(dropped)).dropped);
    ASSERT_TRUE(wait_for([&] { return join.held(); }));

    const auto question = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    bool asked = false, taken_down = false;
    std::string question_text;
    QTimer::singleShot(0, [&] {
        asked = wait_for([&] { return question() != nullptr; });
        question_text = asked ? question()->text().toStdString() : "";
        join.release();
        taken_down = wait_for([&] { return question() == nullptr; });
        if (QMessageBox* left = question()) left->done(QMessageBox::No);  // or the test would hang
    });
    ::testing::internal::CaptureStderr();
    window.close();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(asked) << "no question before closing";
    EXPECT_EQ(question_text,
              "A join is running. Stop it and close?\n\n"
              "Its output will not be made; an earlier output of the same minute stays as it is.");
    EXPECT_TRUE(taken_down) << "the question stayed after the join ended";
    EXPECT_EQ(printed, GetParam().with_a_folder ? "zarvik: " + clips / "folder" + ": Is a folder\n" : "");
    EXPECT_EQ(output(), "first second ");
    EXPECT_EQ(window.isVisible(), GetParam().with_a_folder);
    EXPECT_EQ(window.outcome_dialog() != nullptr && window.outcome_dialog()->isVisible(), GetParam().with_a_folder);
}

INSTANTIATE_TEST_SUITE_P(Joins, CloseQuestionTest,
                         ::testing::Values(EndsWhileAsked{"AllJoined", false}, EndsWhileAsked{"AFolderLeftOut", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropWindowTest, KeepsAboveOtherWindowsWhereItWas) {
    const QPoint at = window.pos();
    for (const bool above : {true, false}) {
        window.keep_above(above);
        EXPECT_EQ(window.kept_above(), above);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.pos(), at);
    }
}

// After a drop, the "Last Join" window says what went in and in which order
// (digits as characters: clip10 before clip2), and what was left out; once
// the output has gone from its place, a double-click says so there.
TEST_F(DropWindowTest, LastJoinTellsTheOrderWhatWasLeftOutAndAMovedOutput) {
    QDir().mkpath(QString::fromStdString(clips / "folder"));
    write_file(clips / "clip2.mpg", "two ");
    write_file(clips / "clip10.mpg", "ten ");
    write_file(clips / "clip1.mpg", "one ");
    drop_and_wait({clips / "clip2.mpg", clips / "folder", clips / "clip10.mpg", clips / "clip1.mpg"});
    ASSERT_NE(window.outcome_dialog(), nullptr);

    // From the outcome dialog, which stays up.
    QPushButton* opener = nullptr;
    for (QAbstractButton* button : window.outcome_dialog()->buttons())
        if (button->text().toStdString() == zarvik::last_join_button()) opener = qobject_cast<QPushButton*>(button);
    ASSERT_NE(opener, nullptr);
    opener->click();
    ASSERT_NE(window.last_join_window(), nullptr);
    EXPECT_TRUE(window.last_join_window()->isVisible());
    EXPECT_TRUE(window.outcome_dialog() != nullptr && window.outcome_dialog()->isVisible());
    const std::string output_path = testing::the_output_in(program_folder.path());
    EXPECT_EQ(window.last_join_window()->text().toStdString(),
              "Output: " + output_path + " (12 bytes)\n\nJoined, in this order:\n1. " + clips / "clip1.mpg" +
                  " (4 bytes)\n2. " + clips / "clip10.mpg" + " (4 bytes)\n3. " + clips / "clip2.mpg" +
                  " (4 bytes)\n\nNot joined:\n" + clips / "folder" + ": Is a folder");
    EXPECT_TRUE(window.last_join_window()->play_button()->isEnabled());

    // Moved away, the output is neither shown nor played: the window says
    // where it is no longer.
    const JoinOutcome& outcome = *window.last_outcome();
    ASSERT_EQ(std::rename(output_path.c_str(), (clips / "moved.mpg").c_str()), 0);
    QMouseEvent double_click(QEvent::MouseButtonDblClick, QPointF(45, 17), window.mapToGlobal(QPointF(45, 17)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &double_click);
    ASSERT_NE(window.last_join_window(), nullptr);
    const std::string told = window.last_join_window()->text().toStdString();
    EXPECT_EQ(told.substr(0, told.find("\n\n")),
              "Output: " + output_path + " (12 bytes)\n" + output_moved(outcome));
    EXPECT_FALSE(window.last_join_window()->play_button()->isEnabled());
    EXPECT_FALSE(window.last_join_window()->show_button()->isEnabled());

    ::testing::internal::CaptureStderr();
    window.play();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zarvik: " + output_moved(outcome) + "\n");
    ASSERT_NE(window.message(), nullptr);
    EXPECT_EQ(window.message()->text().toStdString(), output_moved(outcome));
}

// Play opens the output with the program the desktop has set for its type,
// but never with Zarvik (it offers itself for MPEG video), which would join
// the output into another; with none set, it says so.
struct PlayRefused {
    const char* name;
    const char* set_program;  // the desktop file set for the output's type; "" for none
    std::string (*words)(const JoinOutcome&, const std::string&);
};

class PlayRefusedTest : public DropWindowTest, public ::testing::WithParamInterface<PlayRefused> {
protected:
    // A desktop of the test's own: its settings decide, never the machine's.
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) {
            saved_.emplace_back(name, qgetenv(name));
        }
        QDir().mkpath(QString::fromStdString(desktop / "config"));
        QDir().mkpath(QString::fromStdString(desktop / "data/applications"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(desktop / "config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(desktop / "data"));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(desktop / "none"));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    TempFolder desktop;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_P(PlayRefusedTest, SaysWhyNothingPlays) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "no xdg-mime";
    // MPEG's first bytes, so that the desktop takes it for MPEG video.
    write_file(clips / "a.mpg", std::string("\0\0\1\xBA\x44\0\4\0\4\1\0\0\3\xF8", 14));
    drop_and_wait({clips / "a.mpg"});
    if (*GetParam().set_program != '\0') {
        write_file(desktop / (std::string("data/applications/") + GetParam().set_program),
                   "[Desktop Entry]\nType=Application\nName=Zarvik\nExec=zarvik %F\nMimeType=video/mpeg;\n");
        write_file(desktop / "config/mimeapps.list",
                   std::string("[Default Applications]\nvideo/mpeg=") + GetParam().set_program + "\n");
    }
    ::testing::internal::CaptureStderr();
    window.play();
    const bool said = wait_for([&] { return window.message() != nullptr; });
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(said) << "nothing said";
    const std::string words = GetParam().words(*window.last_outcome(), "video/mpeg");
    EXPECT_EQ(window.message()->text().toStdString(), words);
    EXPECT_EQ(printed, "zarvik: " + words + "\n");
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlayRefusedTest,
                         ::testing::Values(PlayRefused{"ZarvikIsSet", "zarvik.desktop", zarvik_is_the_player},
                                           PlayRefused{"NothingIsSet", "", no_player_for}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik
