#include "front/program_options.h"

#include <filesystem>
#include <system_error>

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

void print_usage(std::FILE* stream) {
    std::fputs(
        "usage: zarvik [--] FILE...\n"
        "       zarvik              (opens the drop window)\n"
        "Joins the files byte for byte, in alphabetical order of their paths without regard\n"
        "to case, into mpg-HHMM.mpg (the hour and minute) in the folder that holds the program.\n"
        "  --help      show this and end\n"
        "  --version   show the version and end\n"
        "  --          every later argument is a file, even one named --help\n",
        stream);
}

void print_version(std::FILE* stream) { std::fputs("zarvik " ZARVIK_VERSION "\n", stream); }

}  // namespace zarvik
