#include "front/form1.h"

#include <ctime>
#include <utility>

#include "front/executable_path.h"
#include "front/report_words.h"
#include "front/join_outcome.h"
#include "join/system_error.h"

namespace zarvik {

void report_failures(const JoinReport& report, std::FILE* stream) {
    for (const InputReport& input : report.inputs) {
        if (input.status != InputStatus::Joined && input.status != InputStatus::NotAttempted)
            std::fprintf(stream, "zarvik: %s: %s\n", input.path.c_str(), not_joined_reason(report, input).c_str());
        else if (input.status == InputStatus::Joined && input.format != ClipFormat::Other)
            std::fprintf(stream, "zarvik: %s: %s\n", input.path.c_str(), clip_format_warning(input.format).c_str());
    }
    if (report.nothing_joined)
        std::fprintf(stream, "zarvik: nothing joined; %s not made\n", report.output_path.c_str());
    else if (report.output_error != 0) {
        std::fprintf(stream, "zarvik: %s: %s\n", report.output_path.c_str(),
                     system_error_text(report.output_error).c_str());
        const std::string advice = where_outputs_go(report);
        if (!advice.empty()) std::fprintf(stream, "zarvik: %s\n", advice.c_str());
    }
    else if (report.abandoned)
        std::fprintf(stream, "zarvik: %s: Join abandoned\n", report.output_path.c_str());
    else if (const std::string aside = set_aside_sentence(report); !aside.empty())
        std::fprintf(stream, "zarvik: %s\n", aside.c_str());
    std::fflush(stream);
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
