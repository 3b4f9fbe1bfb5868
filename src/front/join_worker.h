// Runs the join of a drop on a thread of its own, so that the window goes on
// answering and repainting while the bytes are copied. The join sorts its
// paths into a list of its own on its own thread: nothing the window's thread
// owns is touched from there. Everything here but the messages is called on
// the window's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "join/join_engine.h"
#include "join/sorted_file_list.h"

namespace zarvik {

// How much of a join is done, in thousandths: of its bytes, or where no
// input states a size, the inputs before the current one and the share of
// the current one copied so far.
int permille_done(const JoinProgress& progress);

class JoinWorker {
public:
    // Sent from the join's thread; the window's face carries each over to the
    // window's thread and there calls take_progress() or take_report().
    struct Messages {
        // At most one is outstanding: the next comes after take_progress().
        std::function<void()> progressed;
        std::function<void()> finished;
    };

    explicit JoinWorker(Messages messages);
    // Abandons a running join and waits for its thread.
    ~JoinWorker();
    JoinWorker(const JoinWorker&) = delete;
    JoinWorker& operator=(const JoinWorker&) = delete;

    // Starts joining `paths`, in sorted order, into `output_folder` at once and
    // returns; false, starting nothing, while another join runs.
    bool start(std::vector<std::string> paths, std::string output_folder);
    bool running() const { return running_; }

    // On a progressed message: how much is done, in thousandths.
    int take_progress();
    // The whole join's bytes done and in all, as last told, and how long
    // the join has run.
    int joining_permille() const { return running_ ? permille_.load() : 0; }
    std::uint64_t bytes_done() const { return bytes_done_.load(); }
    std::uint64_t bytes_total() const { return bytes_total_.load(); }
    std::chrono::steady_clock::duration running_for() const { return std::chrono::steady_clock::now() - started_; }
    // On a finished message: the join's report, its thread ended. nullopt for
    // a message that comes late, its join already taken by abandon(). Its
    // paths are the worker's list's: read it before the next start().
    std::optional<JoinReport> take_report();

    // Asks a running join to stop at its next step, waits for its thread, and
    // returns its report (which says abandoned, unless the join had just
    // finished anyway). nullopt when no join was running. A finished message
    // that is still on its way then finds nothing to take.
    std::optional<JoinReport> abandon();
    // Whether abandon() has asked the current join to stop. Any thread.
    bool abandoning() const { return abandon_.load(); }

    // Called on the join's thread at every copy step, before the join decides
    // whether to go on. Tests hold a join at a known point with it. Set it
    // only while no join runs.
    void set_step_observer(std::function<void(const JoinProgress&)> observer) { observer_ = std::move(observer); }

private:
    // The join's thread. Running out of memory is reported like any failure
    // to make the output: it must not leave the thread, where it would end
    // the program, window and all, without a word.
    JoinReport join(std::vector<std::string> paths, const std::string& output_folder);
    bool on_step(const JoinProgress& progress);

    Messages messages_;
    std::function<void(const JoinProgress&)> observer_;
    std::thread thread_;
    bool running_ = false;  // the window's thread only
    // The join's sorted paths, which its report refers to: made and filled
    // on the join's thread, kept until the next join starts.
    std::unique_ptr<SortedFileList> list_;
    JoinReport report_;  // written by the join's thread, read after it is joined
    std::atomic<bool> finished_{false};
    std::atomic<bool> abandon_{false};
    std::atomic<int> permille_{0};
    std::atomic<std::uint64_t> bytes_done_{0};
    std::atomic<std::uint64_t> bytes_total_{0};
    std::chrono::steady_clock::time_point started_{};
    std::atomic<bool> progress_queued_{false};
};

}  // namespace zarvik
