/*
 * Keeps each argument as written unless its last part holds * or ?, which is replaced by the files
 * the system's search matches. The folder part is cut at the last separator or drive colon, so
 * each match is rejoined to it as typed.
 */
#include "front/windows/wildcards.h"

#include <windows.h>

#include "windows/wide_path.h"

namespace zarvik {
namespace {

// Where the name part of a path starts: after its last \ or /, or after the
// drive of "C:*.mpg".
std::size_t name_start(const std::string& path) {
    // For "C:*.mpg" the colon is at 1, so the name starts at 2 and the folder part is "C:".
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

bool is_file_name_pattern(const std::string& argument) {
    return argument.find_first_of("*?", name_start(argument)) != std::string::npos;
}

ExpandedArguments expand_file_name_patterns(const std::vector<CommandLineArgument>& arguments) {
    ExpandedArguments expanded;
    for (const CommandLineArgument& argument : arguments) {
        if (!is_file_name_pattern(argument.text)) {
            expanded.paths.push_back(argument.text);
            continue;
        }
        const std::string folder = argument.text.substr(0, name_start(argument.text));
        const std::size_t before = expanded.paths.size();
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileExW(system_path(argument.text).c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    expanded.paths.push_back(folder + narrow(found.cFileName));
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        // No new path means nothing matched, the search failed, or only folders matched; the
        // pattern goes to unmatched rather than being kept as a name.
        if (expanded.paths.size() == before) expanded.unmatched.push_back(argument.text);
    }
    return expanded;
}

}  // namespace zarvik
