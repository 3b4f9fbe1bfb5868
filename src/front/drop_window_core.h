// What the drop window does, whichever toolkit draws it: a drop's files go to
// Form1 to be joined on the worker's thread; when the join ends its problems
// go to standard error and its outcome is kept for the tooltip, the badge and
// the dialog; closing during a join asks first and abandons it. The faces
// (Qt, Win32) draw this state and route their events here.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "front/join_outcome.h"
#include "front/join_worker.h"

namespace zarvik {

class Form1;

class DropWindowCore {
public:
    // `form` has been loaded (its OutputFolder is set) and outlives this.
    // `messages` carry the worker's news over to the window's thread.
    DropWindowCore(Form1& form, JoinWorker::Messages messages);

    JoinWorker& join_worker() { return worker_; }
    bool joining() const { return worker_.running(); }

    // A drop's local files, and its items left out before the join ("ITEM:
    // reason", such as a web link), which its outcome names as not joined.
    // False when no join started: no paths, or a join already runs.
    bool drop(std::vector<std::string> paths, std::vector<std::string> not_joined_items = {});

    // A drop whose every item was left out before the join (shortcuts to
    // missing files): its outcome at once, no output made. Null while a join
    // runs.
    const JoinOutcome* nothing_to_join(const std::vector<std::string>& not_joined_items);

    // On the worker's finished message: reports the join on standard error
    // and keeps its outcome. Null for a message that comes late.
    const JoinOutcome* join_finished();

    // The user closes the window. While a join runs, `ask` decides (true: stop
    // it and close); the abandoned join is reported on standard error. A join
    // that ends while `ask` waits for the user makes the answer moot: the
    // window closes unless that join's outcome needs telling. True when the
    // window may close.
    bool may_close(const std::function<bool()>& ask);

    // The last drop's outcome, once a join has ended.
    const std::optional<JoinOutcome>& last_outcome() const { return last_outcome_; }
    const JoinOutcome* last() const { return last_outcome_ ? &*last_outcome_ : nullptr; }
    bool output_to_show() const { return last_outcome_ && last_outcome_->output_made; }
    // The tooltip, with the whole join's progress while one runs.
    std::string tip() const;
    // What a screen reader reads of the window, and reads out when it
    // changes: what the window is for and its keys until a first drop, then
    // the tooltip's words without the join's progress, which would be read
    // out a few times a second.
    std::string description() const;
    std::string title() const { return window_title(joining(), worker_.joining_permille()); }
    // On the worker's progressed message, after take_progress(): whether the
    // words of the progress (tooltip, title) are due again, a few times a
    // second at most.
    bool progress_words_due();

private:
    Form1& form_;
    JoinWorker worker_;
    std::vector<std::string> not_joined_items_;  // of the drop being joined
    std::optional<JoinOutcome> last_outcome_;
    std::chrono::steady_clock::time_point words_shown_{};
};

}  // namespace zarvik
