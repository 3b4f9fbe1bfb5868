#include "front/form1.h"

#include <ctime>
#include <utility>

#include "front/executable_path.h"
#include "front/report_words.h"
#include "front/join_outcome.h"
#include "front/text_out.h"
#include "join/system_error.h"

namespace zarvik {

void report_failures(const JoinReport& report, std::FILE* stream) {
    const auto tell = [stream](const std::string& line) { put_text(stream, "zarvik: " + line + "\n"); };
    for (const InputReport& input : report.inputs) {
        if (input.status != InputStatus::Joined && input.status != InputStatus::NotAttempted)
            tell(input.path + ": " + not_joined_reason(report, input));
        else if (input.status == InputStatus::Joined && input.format != ClipFormat::Other)
            tell(input.path + ": " + clip_format_warning(input.format));
    }
    if (report.nothing_joined)
        tell("nothing joined; " + report.output_path + " not made");
    else if (report.output_error != 0) {
        tell(report.output_path + ": " + system_error_text(report.output_error));
        const std::string advice = where_outputs_go(report);
        if (!advice.empty()) tell(advice);
    }
    else if (report.abandoned)
        tell(report.output_path + ": Join abandoned");
    else if (const std::string aside = set_aside_sentence(report); !aside.empty())
        tell(aside);
}

Form1::LoadResult Form1::Form_Load(CommandLine command_line, const std::string& executable_path,
                                   const JoinProgressHook& progress) {
    OutputFolder = folder_of(executable_path);
    if (command_line.empty) return LoadResult{.show_window = true, .exit_status = 0, .joined = false, .report = {}};

    List1.clear();
    // Moved, not copied: a list of half a million paths is held once.
    for (std::string& path : command_line.paths) List1.add(std::move(path));
    JoinReport report = JoinListedFiles(progress);
    const int exit_status = report.everything_joined() ? 0 : 1;
    return LoadResult{.show_window = false, .exit_status = exit_status, .joined = true, .report = std::move(report)};
}

bool Form1::Form_OLEDragDrop(std::vector<std::string> Data, JoinWorker& worker) {
    return worker.start(std::move(Data), OutputFolder);
}

JoinReport Form1::JoinListedFiles(const JoinProgressHook& progress) {
    return join_files(List1, OutputFolder, std::time(nullptr), progress);
}

}  // namespace zarvik
