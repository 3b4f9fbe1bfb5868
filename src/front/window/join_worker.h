// Runs the join of a drop on a thread of its own, so that the window goes on
// answering and repainting while the bytes are copied, and tells the window,
// on the window's own thread, how far the join got and when it ended.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "join/join_engine.h"

namespace zarvik {

class Form1;

class JoinWorker : public QObject {
    Q_OBJECT

public:
    // `form` does the joining; nobody else may touch it while a join runs.
    explicit JoinWorker(Form1& form, QObject* parent = nullptr);
    // Abandons a running join and waits for its thread.
    ~JoinWorker() override;
    JoinWorker(const JoinWorker&) = delete;
    JoinWorker& operator=(const JoinWorker&) = delete;

    // Starts joining `paths` (Form1::Form_OLEDragDrop) at once and returns;
    // false, starting nothing, while another join runs.
    bool start(std::vector<std::string> paths);
    bool running() const { return running_; }

    // Asks a running join to stop at its next step, waits for its thread, and
    // returns its report (which says abandoned, unless the join had just
    // finished anyway). nullopt when no join was running. finished() is then
    // not emitted for that join.
    std::optional<JoinReport> abandon();
    // Whether abandon() has asked the current join to stop. Any thread.
    bool abandoning() const { return abandon_.load(); }

    // Called on the join's thread at every copy step, before the join decides
    // whether to go on. Tests hold a join at a known point with it. Set it
    // only while no join runs.
    void set_step_observer(std::function<void(const JoinProgress&)> observer);

signals:
    // Share of the join done, 0 to 1. At most one is queued at a time, so a
    // fast join cannot flood the window's event queue.
    void progressed(double fraction);
    void finished(const zarvik::JoinReport& report);

private:
    // The join's thread: Form1 joins `paths`; running out of memory is
    // reported like any failure to make the output.
    JoinReport join(const std::vector<std::string>& paths, unsigned generation);
    bool on_step(const JoinProgress& progress);  // the join's thread
    void deliver_progress(unsigned generation);
    void deliver_report(unsigned generation);

    Form1& form_;
    std::function<void(const JoinProgress&)> observer_;
    std::thread thread_;
    bool running_ = false;     // the window's thread only
    unsigned generation_ = 0;  // tells a finished join's late messages from the current one's
    JoinReport report_;        // written by the join's thread, read after it is joined
    std::atomic<bool> abandon_{false};
    std::atomic<int> permille_{0};
    std::atomic<bool> progress_queued_{false};
};

}  // namespace zarvik
