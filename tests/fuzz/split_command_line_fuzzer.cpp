// split_command_line on any text: it must not crash, and arguments quoted the
// way Windows programs quote them for a child must come back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "front/command_line.h"

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "split_command_line: %s\n", what);
    std::abort();
}

// Quotes one argument so that the system's rules give it back: backslashes
// are doubled only where a quote follows them.
std::string quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& argument : zarvik::split_command_line(text))
        check(argument.find('\0') == std::string::npos || text.find('\0') != std::string_view::npos,
              "a 0 byte from nowhere");

    // The same bytes as arguments, cut at each 0 byte, quoted and joined.
    std::vector<std::string> arguments;
    if (size > 0) {
        arguments.emplace_back();
        for (const char c : text) {
            if (c == '\0')
                arguments.emplace_back();
            else
                arguments.back() += c;
        }
    }
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + quoted(argument);
    check(zarvik::split_command_line(line) == arguments, "quoted arguments do not come back as they were");
    return 0;
}
