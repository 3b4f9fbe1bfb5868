// The drop window under load and interruption, with real joins (nothing held
// at a chosen step): a drop of 10,000 files, drops that keep coming while a
// join runs, and the window closed at points spread over a join.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <random>

#include "faults/fault_support.h"
#include "front/command_line.h"
#include "front/form1.h"
#include "front/window/drop_window.h"
#include "join/join_engine.h"
#include "join/sorted_file_list.h"
#include "support/test_support.h"
#include "window/qt_test_support.h"

namespace zarvik::faults {
namespace {

// Real joins, unpaused: only a hang should ever reach this.
constexpr int kJoinLimit = 300000;

using testing::files;
using testing::TempFolder;
using testing::wait_for;
using testing::write_file;

// Drags the files onto the window and drops them there; whether the window
// took the drop.
bool drop(QWidget& window, const std::vector<std::string>& paths) {
    const auto data = files(paths);
    const QPoint middle(window.width() / 2, window.height() / 2);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(middle, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent dropped(middle, offered, data.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &dropped);
    return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
}

// A window as the program shows it, its output going to `program_folder`.
struct Window {
    explicit Window(const std::string& program_folder) {
        form.Form_Load(CommandLine{}, program_folder + "zarvik");
        // A close here stands for the user's "yes, stop the join".
        window.set_abandon_question([] { return true; });
        window.show();
    }
    Form1 form;
    DropWindow window{form};
};

class WindowFaults : public ::testing::Test {
protected:
    // ~128 MiB in four inputs: long enough to be caught mid-join.
    std::vector<std::string> big_inputs() {
        std::vector<std::string> inputs;
        for (int i = 0; i < 4; ++i) {
            inputs.push_back(clips / ("big" + std::to_string(i) + ".mpg"));
            write_pattern_file(inputs.back(), (32u << 20) + 17 * i, 40 + i);
        }
        return inputs;
    }

    TempFolder program_folder;
    TempFolder clips;
};

TEST_F(WindowFaults, ADropOfTenThousandFiles) {
    const std::vector<std::string> pieces = {"a", "A", "b", "B", "é", "É", "e", "ß", "ss", "-", " ", "0", "9", "日", "ж", "Ж", "#", "%"};
    std::mt19937 random(7);
    std::vector<std::string> paths;
    for (int i = 0; i < 10000; ++i) {
        std::string name;
        for (int j = 0, n = 1 + static_cast<int>(random() % 8); j < n; ++j) name += pieces[random() % pieces.size()];
        name += ".mpg";
        if (!testing::exists(clips / name)) write_file(clips / name, "<" + std::to_string(i) + ">");
        paths.push_back(clips / name);
    }
    Window shown(program_folder.path());

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(drop(shown.window, paths));
    const bool ended = wait_for([&] { return !shown.window.join_worker().running(); }, kJoinLimit);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended) << "the join of the drop never ended";

    EXPECT_EQ(said, "");
    SortedFileList list;
    for (const std::string& path : paths) list.add(path);
    std::vector<std::string> in_order;
    for (std::size_t i = 0; i < list.count(); ++i) in_order.push_back(list.entry(i));
    EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), in_order));
}

// Whenever the window says a join runs, a drop is refused; the join then ends
// with its own inputs only, in one output.
TEST_F(WindowFaults, DropsThatKeepComingWhileAJoinRunsAreRefused) {
    const std::vector<std::string> inputs = big_inputs();
    write_file(clips / "late.mpg", "late");
    Window shown(program_folder.path());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(drop(shown.window, inputs));
    int refused = 0;
    // running() changes only while events are processed, so a drop made
    // right after it said true is made while the join runs.
    while (shown.window.join_worker().running()) {
        EXPECT_FALSE(drop(shown.window, {clips / "late.mpg"})) << "a drop was taken while a join ran";
        ++refused;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::cout << refused << " drops refused during the join\n";
    EXPECT_GT(refused, 0);
    EXPECT_EQ(outputs_in(program_folder.path()).size(), 1u);
    EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), inputs));
    EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
}

// Closing abandons the join: whenever the window is closed, what stands
// under the final name is the previous output or the whole new one (when the
// join had already ended), and nothing else is left.
TEST_F(WindowFaults, ClosedAtPointsSpreadOverAJoin) {
    const std::vector<std::string> inputs = big_inputs();
    write_file(clips / "previous", "the previous output");

    // One join to its end, timed.
    std::int64_t micros = 0;
    {
        Window shown(program_folder.path());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(drop(shown.window, inputs));
        ASSERT_TRUE(wait_for([&] { return !shown.window.join_worker().running(); }, kJoinLimit));
        micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    }

    const int points = long_run() ? 40 : 8;
    std::map<std::string, int> seen;
    for (int i = 0; i < points; ++i) {
        for (const std::string& output : outputs_in(program_folder.path())) unlink(output.c_str());
        const std::time_t started = std::time(nullptr);
        const std::string final_name = program_folder / output_file_name(started);
        write_file(final_name, "the previous output");
        // From at once to twice the timed join: the first one may have been
        // the slowest.
        const auto delay = std::chrono::microseconds(micros * 2 * i / points);
        SCOPED_TRACE("closed after " + std::to_string(delay.count()) + " us of " + std::to_string(micros));

        Window shown(program_folder.path());
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(drop(shown.window, inputs));
        const auto close_at = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < close_at) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const bool was_running = shown.window.join_worker().running();
        EXPECT_TRUE(shown.window.close());
        EXPECT_FALSE(shown.window.join_worker().running()) << "closed with the join still going";
        QCoreApplication::processEvents();
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(leftovers_in(program_folder.path()), std::vector<std::string>{});
        std::string outcome = "nothing";
        for (const std::string& output : outputs_in(program_folder.path())) {
            if (output == final_name && testing::read_file(output) == "the previous output") {
                outcome = "previous";
                continue;
            }
            EXPECT_TRUE(holds_concatenation(output, inputs)) << output;
            if (output == final_name) outcome = "new";
        }
        EXPECT_NE(outcome, "nothing");
        if (outcome == "new") {
            // Taken from its name, the previous output is in the trash.
            const auto trashed = files_in_trash();
            EXPECT_TRUE(std::any_of(trashed.begin(), trashed.end(), [](const std::string& file) {
                return testing::read_file(file) == "the previous output";
            })) << "the previous output is gone";
        }
        empty_trash();
        if (was_running && outcome == "previous") {
            // Of the output it would have made, named for the minute the join
            // began, or the next where the minute turned meanwhile.
            const auto stopped = [&](std::time_t at) {
                const std::string name = output_file_name(at);
                return "zarvik: the join was stopped: " + program_folder / name + " not made; any earlier " + name +
                       " is untouched\n";
            };
            EXPECT_TRUE(said == stopped(started) || said == stopped(started + 60)) << said;
        }
        ++seen[(was_running ? "closed mid-join, " : "closed after the join, ") + outcome];
    }
    std::string summary;
    for (const auto& [what, count] : seen) summary += what + ": " + std::to_string(count) + "; ";
    std::cout << "join: " << micros << " us; " << summary << "\n";
    EXPECT_GT(seen["closed mid-join, previous"], 0) << summary;
}

}  // namespace
}  // namespace zarvik::faults
