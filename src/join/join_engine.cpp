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

std::string InputReport::reason() const {
    switch (status) {
        case InputStatus::Joined:
            return "joined";
        case InputStatus::NotRegularFile:
            // Only a folder carries an error here; the platforms' own words for
            // it ("Is a directory", "not supported on a directory") are not
            // the ones a user of a file manager knows.
            return error != 0 ? "Is a folder" : "Not a regular file";
        case InputStatus::ChangedWhileCopying:
            return "File changed while it was being joined";
        case InputStatus::EndedEarlyUnchanged:
            return "Ended before its stated size without having changed";
        case InputStatus::NotAttempted:
            return "Not joined";
        default:
            return system_error_text(error);
    }
}

bool JoinReport::everything_joined() const {
    if (!output_in_place()) return false;
    for (const InputReport& input : inputs)
        if (input.status != InputStatus::Joined) return false;
    return true;
}

std::string output_file_name(std::time_t start) {
    const std::tm local = local_time(start);
    char hhmm[8];
    std::strftime(hhmm, sizeof hhmm, "%H%M", &local);
    return std::string("mpg-") + hhmm + ".mpg";
}

JoinReport join_files(const SortedFileList& list, const std::string& output_folder, std::time_t start,
                      const JoinProgressHook& progress) {
    JoinReport report;
    report.output_path = output_folder + output_file_name(start);
    const std::size_t count = list.count();
    report.inputs.resize(count);
    for (std::size_t i = 0; i < count; ++i) report.inputs[i].path = list.entry(i);

    OutputFile output(output_folder);
    if (output.error() != 0) {
        report.output_error = output.error();
        report.output_not_begun = true;
        return report;
    }

    std::size_t i = 0;
    std::uint64_t input_size = 0;
    // One callback for the whole join, not one a file (20,000 small files:
    // 20,000 allocations). It also lets the output write its data back to
    // the disk behind the copy.
    const CopyProgress on_step = [&](std::uint64_t copied) {
        output.written(copied);
        return !progress || progress(JoinProgress{i, count, copied, input_size});
    };
    SmallInputs small;
    for (; i < count; ++i) {
        InputReport& input = report.inputs[i];
        InputFile file(input.path);
        note_opening(file, input);
        if (!file.is_open()) continue;
        input_size = input.size;
        if (progress && !progress(JoinProgress{i, count, 0, input_size})) {
            report.abandoned = true;
            break;
        }
        if (!file.reads_to_its_end() && input.size > 0 && input.size <= kReadWholeLimit) {
            const std::span<char> bytes = small.room(static_cast<std::size_t>(input.size));
            const CopyResult read = read_exactly(file.file(), bytes);
            if (!read.complete(input.size)) {
                input.status = status_of(read, file);
                input.error = read.error;
                continue;  // nothing of it was written
            }
            // Saved over while it was read, even with the same size, the
            // bytes may hold the start of one version and the rest of another.
            if (file.changed_since_opened()) {
                input.status = InputStatus::ChangedWhileCopying;
                continue;  // nothing of it was written
            }
            input.format = clip_format_of(std::span(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                    std::min<std::size_t>(bytes.size(), kClipFormatHeadSize)));
            input.status = InputStatus::Joined;  // unless writing it fails
            small.add(i, bytes.size());
            if (progress && !progress(JoinProgress{i, count, input_size, input_size})) {
                report.abandoned = true;
                break;
            }
            if (small.full()) {
                if (const int error = small.write_to(output, report.inputs); error != 0) {
                    report.output_error = error;
                    return report;
                }
            }
            continue;
        }
        // What came before goes first.
        if (const int error = small.write_to(output, report.inputs); error != 0) {
            report.output_error = error;
            return report;
        }
        // An input still empty when opened adds nothing, whatever it holds by
        // now: it is of no kind worth naming.
        const ClipFormat format = file.format_from_head();
        if (input.size > 0 || file.reads_to_its_end()) input.format = format;
        const std::uint64_t wanted = file.reads_to_its_end() ? kToTheEnd : input.size;
        const CopyResult copy = copy_exactly(file.file(), output.file(), wanted, on_step);
        if (copy.cancelled) {
            report.abandoned = true;
            break;
        }
        // Saved over while it was read, even with the same size, the copy
        // may hold the start of one version and the rest of another.
        if (copy.complete(wanted) && (file.reads_to_its_end() || !file.changed_since_opened())) {
            input.size = copy.copied;
            output.keep(copy.copied);
            input.status = InputStatus::Joined;
            continue;
        }
        input.status = copy.complete(wanted) ? InputStatus::ChangedWhileCopying : status_of(copy, file);
        input.error = copy.error;
        if (const int error = output.cut_back(); error != 0) {
            // The output can no longer be trusted to hold whole inputs only.
            report.output_error = error;
            return report;
        }
    }
    if (report.abandoned) return report;  // the unnamed output goes with `output`
    if (const int error = small.write_to(output, report.inputs); error != 0) {
        report.output_error = error;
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
