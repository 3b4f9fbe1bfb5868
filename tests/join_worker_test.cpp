// The drop window's join on its worker thread, on either platform: the join of
// a drop's paths in sorted order, its messages, how far it got, abandoning it,
// and running out of memory on its thread, which is reported and survived.
#include "front/join_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <thread>

#include "join/system_error.h"
#include "support/temp_folder.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr int kOutOfMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
#else
constexpr int kOutOfMemory = ENOMEM;
#endif

using testing::TempFolder;

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Polls for `condition` for up to a minute.
template <typename Condition>
bool comes(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A worker whose messages are counted, as a window's face would carry them.
class Worker : public ::testing::Test {
protected:
    std::string output_of(const JoinReport& report) { return contents(report.output_path); }

    // Waits for the finished message and takes the report.
    std::optional<JoinReport> finish() {
        EXPECT_TRUE(comes([&] { return finished.load() > 0; })) << "no finished message";
        finished = 0;
        return worker.take_report();
    }

    // Holds the join at the first step of input `index` until it is abandoned.
    void hold_at(std::size_t index) {
        worker.set_step_observer([this, index](const JoinProgress& progress) {
            if (progress.input_index != index) return;
            held = true;
            while (!worker.abandoning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    TempFolder program;
    TempFolder clips;
    std::atomic<int> progressed{0};
    std::atomic<int> finished{0};
    std::atomic<bool> held{false};
    JoinWorker worker{JoinWorker::Messages{[this] { ++progressed; }, [this] { ++finished; }}};
};

TEST_F(Worker, JoinsTheDropsPathsInSortedOrderAndSaysWhenItIsDone) {
    put(clips / "b.mpg", "bee ");
    put(clips / "A.mpg", "ay ");
    ASSERT_TRUE(worker.start({clips / "b.mpg", clips / "A.mpg"}, program.path()));
    const std::optional<JoinReport> report = finish();
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(worker.running());
    EXPECT_TRUE(report->everything_joined());
    EXPECT_EQ(output_of(*report), "ay bee ");
    // The report's paths are the worker's sorted list's, still there once its thread has ended.
    ASSERT_EQ(report->inputs.size(), 2u);
    EXPECT_EQ(report->inputs[0].path, clips / "A.mpg");
    EXPECT_EQ(report->inputs[1].path, clips / "b.mpg");
    EXPECT_GE(progressed.load(), 1);
    EXPECT_EQ(worker.take_progress(), 1000);
    EXPECT_EQ(worker.take_report(), std::nullopt) << "a report taken twice";
}

TEST_F(Worker, OneJoinAtATimeAndAnAbandonedOneLeavesNothing) {
    put(clips / "a.mpg", "first ");
    put(clips / "b.mpg", "second ");
    hold_at(1);
    ASSERT_TRUE(worker.start({clips / "a.mpg", clips / "b.mpg"}, program.path()));
    ASSERT_TRUE(comes([&] { return held.load(); })) << "the join never reached its second input";
    EXPECT_TRUE(worker.running());
    EXPECT_FALSE(worker.start({clips / "a.mpg"}, program.path())) << "a second join started";
    // By bytes, not by inputs: the first input's 6 of the join's 13.
    EXPECT_EQ(worker.take_progress(), 6 * 1000 / 13);

    const std::optional<JoinReport> report = worker.abandon();
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->abandoned);
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(program.entries(), std::vector<std::string>{});
    // The abandoned join's finished message, still on its way, takes nothing.
    EXPECT_EQ(worker.take_report(), std::nullopt);
    EXPECT_EQ(worker.abandon(), std::nullopt);

    // Nor does it take the next join's report before that join is done.
    worker.set_step_observer({});
    finished = 0;
    ASSERT_TRUE(worker.start({clips / "b.mpg"}, program.path()));
    ASSERT_TRUE(finish().has_value());
    EXPECT_EQ(program.entries().size(), 1u);
}

TEST_F(Worker, RunningOutOfMemoryIsReportedAndTheWorkerGoesOn) {
    put(clips / "a.mpg", "first ");
    put(clips / "b.mpg", "second ");
    worker.set_step_observer([](const JoinProgress& progress) {
        if (progress.input_index == 1) throw std::bad_alloc();
    });
    ASSERT_TRUE(worker.start({clips / "a.mpg", clips / "b.mpg"}, program.path()));
    const std::optional<JoinReport> report = finish();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->output_error, kOutOfMemory) << system_error_text(report->output_error);
    EXPECT_EQ(report->output_path.rfind(program.path(), 0), 0u) << report->output_path;
    EXPECT_EQ(program.entries(), std::vector<std::string>{}) << "the unfinished output was left behind";

    worker.set_step_observer({});
    ASSERT_TRUE(worker.start({clips / "b.mpg", clips / "a.mpg"}, program.path()));
    const std::optional<JoinReport> next = finish();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(output_of(*next), "first second ");
}

TEST(Progress, InThousandthsRoundedToTheNearest) {
    struct Case {
        std::size_t index, count;
        std::uint64_t copied, size;
        int permille;
    };
    const Case cases[] = {
        {0, 1, 0, 100, 0},        {0, 1, 50, 100, 500}, {0, 1, 100, 100, 1000}, {0, 3, 1, 1, 333},
        {1, 3, 1, 1, 667},        {2, 3, 0, 0, 1000},   {0, 2, 0, 0, 500},      {0, 1, 9995, 10000, 1000},
        {0, 1, 9994, 10000, 999}, {1, 2, 0, 100, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(permille_done(JoinProgress{c.index, c.count, c.copied, c.size}), c.permille)
            << c.index << "/" << c.count << " " << c.copied << "/" << c.size;
}

}  // namespace
}  // namespace zarvik
