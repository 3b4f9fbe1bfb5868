/*
 * Takes the leading option words off a command line and turns them into StartOptions, leaving
 * every later word a path. take_options reads from the front until a word is not an option, names
 * an existing file, or is "--", then erases what it read; request builds its early answers.
 * something_at is a file test of the kind it expects.
 */
#include "front/program_options.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "front/command_line_words.h"

namespace zarvik {
namespace {

StartOptions request(StartRequest what, std::string problem = "") {
    StartOptions options;
    options.request = what;
    options.problem = std::move(problem);
    return options;
}

}  // namespace

StartOptions take_options(CommandLine& line, const std::function<bool(const std::string&)>& file_exists) {
    StartOptions options;
    std::vector<std::string>& arguments = line.paths;
    if (arguments.empty()) return options;
    // Only the first word can ask for help or version; later on, either word is a path.
    if (arguments.front() == "--help" && !file_exists(arguments.front())) return request(StartRequest::Help);
    if (arguments.front() == "--version" && !file_exists(arguments.front()))
        return request(StartRequest::Version);

    static const std::string kFilesFromEquals = "--files-from=";
    std::size_t taken = 0;
    bool double_dash = false;
    while (taken < arguments.size()) {
        const std::string& word = arguments[taken];
        if (word == "--") {
            double_dash = true;
            ++taken;
            break;
        }
        const bool option_word = word == "--null" || word == "-0" || word == "--files-from" ||
                                 word.compare(0, kFilesFromEquals.size(), kFilesFromEquals) == 0;
        // A file named like an option, say "-0", ends the options and stays the first path.
        if (!option_word || file_exists(word)) break;
        if (word == "--null" || word == "-0") {
            options.null_separated = true;
        } else if (word == "--files-from") {
            if (taken + 1 == arguments.size())
                return request(StartRequest::BadOption, files_from_needs_a_list());
            options.lists.push_back(arguments[++taken]);
        } else {
            // With "--files-from=LIST" the rest of the word is the list.
            options.lists.push_back(word.substr(kFilesFromEquals.size()));
        }
        ++taken;
    }
    // taken includes the "--", so only the paths remain.
    arguments.erase(arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(taken));
    if (options.null_separated && options.lists.empty())
        return request(StartRequest::BadOption, null_needs_files_from());
    // An empty list would make a join of nothing; that is not what was meant.
    if (double_dash && arguments.empty() && options.lists.empty()) options.request = StartRequest::NoFiles;
    return options;
}

bool something_at(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow a link, so a dangling one exists; on error the status is
    // unknown and the answer is false.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void print_usage(std::FILE* stream) { std::fputs(usage_text().c_str(), stream); }

void print_version(std::FILE* stream) { std::fputs(version_text().c_str(), stream); }

}  // namespace zarvik
