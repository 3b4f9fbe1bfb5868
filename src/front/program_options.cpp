#include "front/program_options.h"

#include <filesystem>
#include <system_error>

#include "front/command_line_words.h"

namespace zarvik {

StartRequest take_option(CommandLine& line, const std::function<bool(const std::string&)>& file_exists) {
    if (line.paths.empty()) return StartRequest::Run;
    const std::string& first = line.paths.front();
    if (first == "--") {
        line.paths.erase(line.paths.begin());
        // An empty list would make a join of nothing; that is not what was meant.
        return line.paths.empty() ? StartRequest::NoFiles : StartRequest::Run;
    }
    if (first == "--help" && !file_exists(first)) return StartRequest::Help;
    if (first == "--version" && !file_exists(first)) return StartRequest::Version;
    return StartRequest::Run;
}

bool something_at(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void print_usage(std::FILE* stream) { std::fputs(usage_text().c_str(), stream); }

void print_version(std::FILE* stream) { std::fputs(version_text().c_str(), stream); }

}  // namespace zarvik
