#include "front/form1.h"

#include <ctime>
#include <utility>

#include "front/executable_path.h"
#include "front/report_words.h"
#include "front/say.h"

namespace zarvik {

void report_failures(const JoinReport& report) {
    // A line at a time: half a million failed inputs are not held as lines.
    for_each_report_line(report, [](const std::string& line) { say(line); });
}

Form1::LoadResult Form1::Form_Load(CommandLine command_line, const std::string& executable_path,
                                   const JoinProgressHook& progress) {
    OutputFolder = folder_of(executable_path);
    if (command_line.empty) return LoadResult{.show_window = true, .exit_status = 0, .joined = false, .report = {}};

    List1.clear();
    List1.add_all(command_line.paths);
    // Moved, not copied: a list of half a million paths is held once.
    List1.take_over(std::move(command_line.listed));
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
