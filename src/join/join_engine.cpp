#include "join/join_engine.h"

#include <algorithm>
#include <cerrno>

#include "join/clock.h"
#include "join/copy.h"
#include "join/input_file.h"
#include "join/output_file.h"
#include "join/system_error.h"

namespace zarvik {
namespace {

InputStatus status_of(const CopyResult& copy) {
    if (copy.failed_on_write) return InputStatus::CannotWrite;
    if (copy.error != 0) return InputStatus::CannotRead;
    return InputStatus::ShrankWhileCopying;
}

}  // namespace

std::string InputReport::reason() const {
    switch (status) {
        case InputStatus::Joined:
            return "joined";
        case InputStatus::NotRegularFile:
            return error != 0 ? system_error_text(error) : "Not a regular file";
        case InputStatus::ShrankWhileCopying:
            return "File shrank while it was being joined";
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
        return report;
    }

    for (std::size_t i = 0; i < count && !report.abandoned; ++i) {
        InputReport& input = report.inputs[i];
        InputFile file(input.path, input);
        if (!file.is_open()) continue;

        auto on_step = [&](std::uint64_t copied) {
            return !progress || progress(JoinProgress{i, count, copied, input.size});
        };
        if (!on_step(0)) {
            report.abandoned = true;
            break;
        }
        // Without a hook, no callback at all: wrapping on_step would cost an
        // allocation and a call a step, for nothing.
        const CopyResult copy =
            copy_exactly(file.file(), output.file(), input.size, progress ? CopyProgress(on_step) : CopyProgress());
        if (copy.complete(input.size)) {
            output.keep(input.size);
            input.status = InputStatus::Joined;
            continue;
        }
        if (copy.error == ECANCELED) {
            report.abandoned = true;
            break;
        }
        input.status = status_of(copy);
        input.error = copy.error;
        if (const int error = output.cut_back(); error != 0) {
            // The output can no longer be trusted to hold whole inputs only.
            report.output_error = error;
            return report;
        }
    }
    if (report.abandoned) return report;  // the unnamed output goes with `output`
    report.nothing_joined = count > 0 && std::none_of(report.inputs.begin(), report.inputs.end(),
                                                      [](const InputReport& input) {
                                                          return input.status == InputStatus::Joined;
                                                      });
    if (report.nothing_joined) return report;
    report.output_error = output.publish(report.output_path);
    return report;
}

}  // namespace zarvik
