#include "front/form1.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace zarvik {

std::string folder_of(const std::string& executable_path) {
    const std::size_t slash = executable_path.rfind('/');
    if (slash == std::string::npos) return "./";
    return executable_path.substr(0, slash + 1);
}

std::string running_executable_path() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return "";
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void report_failures(const JoinReport& report, std::FILE* stream) {
    for (const InputReport& input : report.inputs) {
        if (input.status != InputStatus::Joined && input.status != InputStatus::NotAttempted)
            std::fprintf(stream, "zarvik: %s: %s\n", input.path.c_str(), input.reason().c_str());
        else if (input.status == InputStatus::Joined && input.format != ClipFormat::Other)
            std::fprintf(stream, "zarvik: %s: %s\n", input.path.c_str(), clip_format_warning(input.format).c_str());
    }
    if (report.nothing_joined)
        std::fprintf(stream, "zarvik: nothing joined; %s not made\n", report.output_path.c_str());
    else if (report.output_error != 0)
        std::fprintf(stream, "zarvik: %s: %s\n", report.output_path.c_str(), std::strerror(report.output_error));
    else if (report.abandoned)
        std::fprintf(stream, "zarvik: %s: Join abandoned\n", report.output_path.c_str());
    std::fflush(stream);
}

Form1::LoadResult Form1::Form_Load(const CommandLine& command_line, const std::string& executable_path) {
    OutputFolder = folder_of(executable_path);
    if (command_line.empty) return LoadResult{.show_window = true};

    List1.clear();
    for (const std::string& path : command_line.paths) List1.add(path);
    const JoinReport report = JoinListedFiles();
    report_failures(report, stderr);
    return LoadResult{.show_window = false, .exit_status = report.everything_joined() ? 0 : 1};
}

JoinReport Form1::Form_OLEDragDrop(const std::vector<std::string>& Data, const JoinProgressHook& progress) {
    List1.clear();
    for (const std::string& path : Data) List1.add(path);
    return JoinListedFiles(progress);
}

JoinReport Form1::JoinListedFiles(const JoinProgressHook& progress) {
    return join_files(List1, OutputFolder, std::time(nullptr), progress);
}

}  // namespace zarvik
