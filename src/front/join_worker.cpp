#include "front/join_worker.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "join/system_error.h"

namespace zarvik {

int permille_done(const JoinProgress& progress) {
    if (progress.bytes_total > 0)
        return static_cast<int>(std::min<std::uint64_t>(progress.bytes_done * 1000 / progress.bytes_total, 1000));
    if (progress.input_count == 0) return 1000;
    double done_of_input = 1.0;
    if (progress.input_size > 0)
        done_of_input = static_cast<double>(progress.input_copied) / static_cast<double>(progress.input_size);
    const double share =
        (static_cast<double>(progress.input_index) + done_of_input) / static_cast<double>(progress.input_count);
    // Rounded by hand: std::lround is the program's only call into libm,
    // which would otherwise be loaded (and relocated) by every run.
    return static_cast<int>(share * 1000.0 + 0.5);
}

JoinWorker::JoinWorker(Messages messages) : messages_(std::move(messages)) {}

JoinWorker::~JoinWorker() { abandon(); }

bool JoinWorker::start(std::vector<std::string> paths, std::string output_folder) {
    if (running_) return false;
    finished_ = false;
    abandon_ = false;
    permille_ = 0;
    bytes_done_ = 0;
    bytes_total_ = 0;
    started_ = std::chrono::steady_clock::now();
    progress_queued_ = false;
    list_.reset();  // the last report, which referred to it, has been taken
    thread_ = std::thread([this, paths = std::move(paths), output_folder = std::move(output_folder)]() mutable {
        report_ = join(std::move(paths), output_folder);
        finished_ = true;
        // Sent, never waited for: the window may be waiting for this thread
        // (abandon()), and must not be waited for in turn.
        messages_.finished();
    });
    // Only now: a thread that could not be made leaves no join "running".
    // Its messages reach the window's thread after this returns.
    running_ = true;
    return true;
}

JoinReport JoinWorker::join(std::vector<std::string> paths, const std::string& output_folder) {
    std::time_t start = std::time(nullptr);
    try {
        list_ = std::make_unique<SortedFileList>();
        list_->add_all(paths);
        paths = {};  // the list holds them from here on
        start = std::time(nullptr);  // the output is named for when the join itself starts
        return join_files(*list_, output_folder, start,
                          [this](const JoinProgress& progress) { return on_step(progress); });
    } catch (const std::bad_alloc&) {
        // The unwinding has already taken the unfinished output away.
        JoinReport report;
        report.output_path = output_folder + output_file_name(start);
        report.output_error = out_of_memory_code();
        return report;
    }
}

bool JoinWorker::on_step(const JoinProgress& progress) {
    if (observer_) observer_(progress);
    if (abandon_) return false;
    permille_ = permille_done(progress);
    bytes_total_ = progress.bytes_total;
    bytes_done_ = progress.bytes_done;
    // One message on its way at a time: a fast join cannot flood the window.
    if (!progress_queued_.exchange(true)) messages_.progressed();
    return true;
}

int JoinWorker::take_progress() {
    progress_queued_ = false;
    return permille_.load();
}

std::optional<JoinReport> JoinWorker::take_report() {
    if (!running_ || !finished_) return std::nullopt;
    thread_.join();  // the thread has nothing left to do but end
    running_ = false;
    return std::move(report_);
}

std::optional<JoinReport> JoinWorker::abandon() {
    if (!running_) return std::nullopt;
    abandon_ = true;
    thread_.join();
    running_ = false;
    return std::move(report_);
}

}  // namespace zarvik
