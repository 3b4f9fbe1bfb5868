#include "join/join_engine.h"

#include <algorithm>
#include <cerrno>

#include "join/clock.h"
#include "join/copy.h"
#include "join/input_file.h"
#include "join/output_file.h"
#include "join/small_inputs.h"
#include "join/system_error.h"

namespace zarvik {
namespace {

InputStatus status_of(const CopyResult& copy, const InputFile& file) {
    if (copy.failed_on_write) return InputStatus::CannotWrite;
    if (copy.error != 0) return InputStatus::CannotRead;
    return file.changed_since_opened() ? InputStatus::ChangedWhileCopying : InputStatus::EndedEarlyUnchanged;
}

void note_opening(const InputFile& file, InputReport& input) {
    switch (file.failure()) {
        case OpenFailure::None:
            input.size = file.size();
            return;
        case OpenFailure::CannotOpen: input.status = InputStatus::CannotOpen; break;
        case OpenFailure::NotRegularFile: input.status = InputStatus::NotRegularFile; break;
    }
    input.error = file.error();
}

}  // namespace

bool JoinReport::everything_joined() const {
    if (!output_in_place()) return false;
    for (const InputReport& input : inputs)
        if (input.status != InputStatus::Joined) return false;
    return true;
}

std::string output_file_name(std::time_t start) {
    const std::tm local = local_time(start);
    // The four digits by hand: strftime's general formatting is work that a
    // small join's start can do without.
    std::string name = "mpg-0000.mpg";
    name[4] = static_cast<char>('0' + local.tm_hour / 10);
    name[5] = static_cast<char>('0' + local.tm_hour % 10);
    name[6] = static_cast<char>('0' + local.tm_min / 10);
    name[7] = static_cast<char>('0' + local.tm_min % 10);
    return name;
}

namespace {

// How much of the whole join is done, for its progress: each input's size as
// its name states it at the start, replaced by the size taken when it is
// opened (none, when it cannot be). Looked up only where progress is shown.
class Tally {
public:
    Tally(const SortedFileList& list, bool wanted) : count_(list.count()), sizes_(wanted ? count_ : 0) {
        for (std::size_t i = 0; i < sizes_.size(); ++i) total_ += sizes_[i] = stated_size(list.entry(i));
    }
    // Input `i` is next: the ones before it are done, whatever became of them.
    void at(std::size_t i) {
        if (sizes_.empty()) return;
        for (; passed_ < i; ++passed_) done_ += sizes_[passed_];
    }
    void taken(std::size_t i, std::uint64_t size) {
        if (sizes_.empty()) return;
        total_ = total_ - sizes_[i] + size;
        sizes_[i] = size;
    }
    JoinProgress progress(std::size_t i, std::uint64_t copied) const {
        if (sizes_.empty()) return JoinProgress{i, count_, copied, 0, 0, 0};
        const std::uint64_t done = done_ + copied;
        // A kernel file states no size and is read to its end.
        return JoinProgress{i, count_, copied, sizes_[i], done, std::max(total_, done)};
    }

private:
    std::size_t count_;
    std::vector<std::uint64_t> sizes_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::size_t passed_ = 0;
};

// What a step of the join left to do: go on with the next input, or end
// the join, abandoned or with an output that can no longer be trusted.
struct Step {
    int output_error = 0;  // the output's error code: the join ends, its output unfinished
    bool abandoned = false;
    bool goes_on() const { return output_error == 0 && !abandoned; }
};

constexpr Step kGoOn{};
constexpr Step kAbandoned{.output_error = 0, .abandoned = true};

// One join's inputs, into one output: each input opened in turn and joined
// whole or not at all. A small input is read whole into memory and written
// with others; a large one is copied on its own, after the small ones before it.
class InputJoiner {
public:
    InputJoiner(const SortedFileList& list, JoinReport& report, OutputFile& output, const JoinProgressHook& progress)
        : list_(list),
          report_(report),
          output_(output),
          progress_(progress),
          count_(report.inputs.size()),
          tally_(list, progress && progress.target<GoOnCheck>() == nullptr) {}

    // Every input, then what is still gathered: the step that ended the join.
    Step join_all() {
        // One callback for the whole join, not one a file (20,000 small
        // files: 20,000 allocations). It also lets the output write its data
        // back to the disk behind the copy.
        const CopyProgress on_copy = [this](std::uint64_t copied) {
            output_.written(copied);
            return told(copied);
        };
        for (index_ = 0; index_ < count_; ++index_) {
            const Step step = join_one(on_copy);
            if (!step.goes_on()) return step;
        }
        return write_gathered();
    }

private:
    Step join_one(const CopyProgress& on_copy) {
        InputReport& input = report_.inputs[index_];
        tally_.at(index_);
        InputFile file(list_.entry(index_));
        note_opening(file, input);
        tally_.taken(index_, file.is_open() ? input.size : 0);
        if (!file.is_open()) return kGoOn;
        if (!told(0)) return kAbandoned;
        if (!file.reads_to_its_end() && input.size > 0 && input.size <= kReadWholeLimit)
            return join_small(file, input);
        // What came before goes first.
        if (const Step step = write_gathered(); !step.goes_on()) return step;
        return join_large(file, input, on_copy);
    }

    // Read whole into the gathered inputs, written once they fill.
    Step join_small(const InputFile& file, InputReport& input) {
        const std::span<char> bytes = small_.room(static_cast<std::size_t>(input.size));
        const CopyResult read = read_exactly(file.file(), bytes);
        if (!read.complete(input.size)) {
            input.status = status_of(read, file);
            input.error = read.error;
            return kGoOn;  // nothing of it was written
        }
        // Saved over while it was read, even with the same size, the bytes
        // may hold the start of one version and the rest of another.
        if (file.changed_since_opened()) {
            input.status = InputStatus::ChangedWhileCopying;
            return kGoOn;  // nothing of it was written
        }
        input.format = clip_format_of(std::span(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                std::min<std::size_t>(bytes.size(), kClipFormatHeadSize)));
        input.status = InputStatus::Joined;  // unless writing it fails
        small_.add(index_, bytes.size());
        if (!told(input.size)) return kAbandoned;
        return small_.full() ? write_gathered() : kGoOn;
    }

    // Copied on its own, straight into the output, and cut back out of it
    // when it could not be copied whole.
    Step join_large(const InputFile& file, InputReport& input, const CopyProgress& on_copy) {
        // An input still empty when opened adds nothing, whatever it holds by
        // now: it is of no kind worth naming.
        const ClipFormat format = file.format_from_head();
        if (input.size > 0 || file.reads_to_its_end()) input.format = format;
        const std::uint64_t wanted = file.reads_to_its_end() ? kToTheEnd : input.size;
        const CopyResult copy = copy_exactly(file.file(), output_.file(), wanted, on_copy);
        if (copy.cancelled) return kAbandoned;
        // Saved over while it was read, even with the same size, the copy
        // may hold the start of one version and the rest of another.
        if (copy.complete(wanted) && (file.reads_to_its_end() || !file.changed_since_opened())) {
            input.size = copy.copied;
            output_.keep(copy.copied);
            input.status = InputStatus::Joined;
            return kGoOn;
        }
        input.status = copy.complete(wanted) ? InputStatus::ChangedWhileCopying : status_of(copy, file);
        input.error = copy.error;
        // Not cut back, the output can no longer be trusted to hold whole
        // inputs only.
        return Step{.output_error = output_.cut_back(), .abandoned = false};
    }

    Step write_gathered() { return Step{.output_error = small_.write_to(output_, report_.inputs), .abandoned = false}; }

    // Whether the join may go on, `copied` bytes into the current input.
    bool told(std::uint64_t copied) const {
        return !progress_ || progress_(tally_.progress(index_, copied));
    }

    const SortedFileList& list_;
    JoinReport& report_;
    OutputFile& output_;
    const JoinProgressHook& progress_;
    const std::size_t count_;
    std::size_t index_ = 0;
    Tally tally_;
    SmallInputs small_;
};

}  // namespace

JoinReport join_files(const SortedFileList& list, const std::string& output_folder, std::time_t start,
                      const JoinProgressHook& progress) {
    JoinReport report;
    report.output_path = output_folder + output_file_name(start);
    const std::size_t count = list.count();
    // Sorted first, so that the sort's room is given back before the report
    // takes its own.
    if (count > 0) static_cast<void>(list.entry_view(0));
    report.inputs.resize(count);
    for (std::size_t i = 0; i < count; ++i) report.inputs[i].path = list.entry_view(i);

    OutputFile output(output_folder);
    if (output.error() != 0) {
        report.output_error = output.error();
        report.output_not_begun = true;
        return report;
    }
    const Step last = InputJoiner(list, report, output, progress).join_all();
    // The unnamed output goes with `output`.
    report.output_error = last.output_error;
    report.abandoned = last.abandoned;
    if (!last.goes_on()) {
        // A full disk is when leftovers of dead runs matter most: they go
        // even though this join failed (never a file named as an input).
        if (!last.abandoned) output.clear_abandoned_temporaries(list);
        return report;
    }

    report.nothing_joined = count > 0 && std::none_of(report.inputs.begin(), report.inputs.end(),
                                                      [](const InputReport& input) {
                                                          return input.status == InputStatus::Joined;
                                                      });
    if (!report.nothing_joined) {
        Publication published = output.publish(report.output_path);
        report.output_error = published.error;
        report.set_aside = std::move(published.set_aside);
    }
    // Only now that every input has been opened and none is being read: what
    // dead runs left behind may go, but never a file named as an input.
    output.clear_abandoned_temporaries(list);
    return report;
}

}  // namespace zarvik
