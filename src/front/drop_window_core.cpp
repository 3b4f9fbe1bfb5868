#include "front/drop_window_core.h"

#include <cstdio>
#include <ctime>

#include "front/form1.h"

namespace zarvik {

DropWindowCore::DropWindowCore(Form1& form, JoinWorker::Messages messages)
    : form_(form), worker_(std::move(messages)) {}

bool DropWindowCore::drop(std::vector<std::string> paths, std::vector<std::string> not_joined_items) {
    if (paths.empty() || !form_.Form_OLEDragDrop(std::move(paths), worker_)) return false;
    not_joined_items_ = std::move(not_joined_items);
    return true;
}

const JoinOutcome* DropWindowCore::nothing_to_join(const std::vector<std::string>& not_joined_items) {
    if (joining()) return nullptr;
    JoinReport report;
    report.output_path = form_.OutputFolder + output_file_name(std::time(nullptr));
    report.nothing_joined = true;
    last_outcome_ = outcome_of(report, not_joined_items);
    return &*last_outcome_;
}

const JoinOutcome* DropWindowCore::join_finished() {
    const std::optional<JoinReport> report = worker_.take_report();
    if (!report) return nullptr;
    report_failures(*report);
    last_outcome_ = outcome_of(*report, not_joined_items_);
    not_joined_items_.clear();
    return &*last_outcome_;
}

std::string DropWindowCore::tip() const {
    std::string tip = window_tip(joining(), last());
    if (joining() && worker_.bytes_total() > 0)
        tip.append("\n").append(progress_words(worker_.bytes_done(), worker_.bytes_total(), worker_.running_for()));
    return tip;
}

std::string DropWindowCore::description() const {
    if (!joining() && last() == nullptr) return window_description();
    return window_tip(joining(), last());
}

bool DropWindowCore::progress_words_due() {
    const auto now = std::chrono::steady_clock::now();
    if (now - words_shown_ < std::chrono::milliseconds(250)) return false;
    words_shown_ = now;
    return true;
}

bool DropWindowCore::may_close(const std::function<bool()>& ask) {
    // Closing mid-join is asked about first: the join may be long, and its
    // output wanted.
    if (joining()) {
        const bool stop = ask();
        // The join may have ended while the question was up (the face then
        // takes the question down): the answer was about a join that no longer
        // runs and whose output is made. The window closes as asked, unless
        // the outcome it has just shown needs reading first.
        if (!joining()) return !last_outcome_ || !last_outcome_->needs_telling();
        if (!stop) return false;
    }
    // Closing means the user no longer wants the output: stop the join at its
    // next step (the engine then leaves nothing under the final name) rather
    // than keep the program alive, window gone, until it ends.
    if (const std::optional<JoinReport> report = worker_.abandon()) {
        report_failures(*report);
        last_outcome_ = outcome_of(*report, not_joined_items_);
    }
    not_joined_items_.clear();
    return true;
}

}  // namespace zarvik
