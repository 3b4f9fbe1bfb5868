#include "front/window/join_worker.h"

#include <QMetaObject>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <new>

#include "front/form1.h"

namespace zarvik {

JoinWorker::JoinWorker(Form1& form, QObject* parent) : QObject(parent), form_(form) {}

JoinWorker::~JoinWorker() { abandon(); }

void JoinWorker::set_step_observer(std::function<void(const JoinProgress&)> observer) {
    observer_ = std::move(observer);
}

bool JoinWorker::start(std::vector<std::string> paths) {
    if (running_) return false;
    running_ = true;
    const unsigned generation = ++generation_;
    abandon_ = false;
    permille_ = 0;
    progress_queued_ = false;
    thread_ = std::thread([this, generation, paths = std::move(paths)] {
        report_ = join(paths, generation);
        // Queued, never waited for: the window may be waiting for this thread
        // (abandon()), and must not be waited for in turn.
        QMetaObject::invokeMethod(this, [this, generation] { deliver_report(generation); }, Qt::QueuedConnection);
    });
    return true;
}

JoinReport JoinWorker::join(const std::vector<std::string>& paths, unsigned generation) {
    try {
        return form_.Form_OLEDragDrop(paths, [this, generation](const JoinProgress& progress) {
            const bool go_on = on_step(progress);
            if (go_on && !progress_queued_.exchange(true))
                QMetaObject::invokeMethod(this, [this, generation] { deliver_progress(generation); },
                                          Qt::QueuedConnection);
            return go_on;
        });
    } catch (const std::bad_alloc&) {
        // Out of memory must not leave this thread: it would end the program,
        // window and all, without a word. The unwinding has already taken the
        // unfinished output away; the window says what happened.
        JoinReport report;
        report.output_path = form_.OutputFolder + output_file_name(std::time(nullptr));
        report.output_error = ENOMEM;
        return report;
    }
}

bool JoinWorker::on_step(const JoinProgress& progress) {
    if (observer_) observer_(progress);
    if (abandon_) return false;
    double done_of_input = 1.0;
    if (progress.input_size > 0)
        done_of_input = static_cast<double>(progress.input_copied) / static_cast<double>(progress.input_size);
    const double share = (static_cast<double>(progress.input_index) + done_of_input) /
                         static_cast<double>(progress.input_count);
    permille_ = static_cast<int>(std::lround(share * 1000.0));
    return true;
}

void JoinWorker::deliver_progress(unsigned generation) {
    progress_queued_ = false;
    if (!running_ || generation != generation_) return;  // the join has ended meanwhile
    emit progressed(permille_.load() / 1000.0);
}

void JoinWorker::deliver_report(unsigned generation) {
    if (!running_ || generation != generation_) return;  // already taken by abandon()
    thread_.join();  // the thread has nothing left to do but end
    running_ = false;
    const JoinReport report = std::move(report_);
    emit finished(report);
}

std::optional<JoinReport> JoinWorker::abandon() {
    if (!running_) return std::nullopt;
    abandon_ = true;
    thread_.join();
    running_ = false;
    return std::move(report_);
}

}  // namespace zarvik
