#include "front/command_line.h"

#include <algorithm>

namespace zarvik {

CommandLine command_line_from_arguments(int argc, const char* const* argv) {
    CommandLine line;
    line.empty = argc <= 1;
    for (int i = 1; i < argc; ++i) line.paths.emplace_back(argv[i]);
    return line;
}

std::vector<std::string> split_command_line(std::string_view rest) {
    constexpr char kQuote = '"';
    std::vector<std::string> paths;
    while (!rest.empty()) {
        const bool quoted = rest.front() == kQuote;
        if (quoted) rest.remove_prefix(1);
        const std::size_t quote = rest.find(kQuote);
        if (quote == std::string_view::npos) {
            if (!rest.empty()) paths.emplace_back(rest);
            break;
        }
        paths.emplace_back(rest.substr(0, quote));
        // A closing quote goes together with the separator after it. A quote
        // that ends an unquoted path opens the next one, so it stays.
        rest.remove_prefix(quoted ? std::min(rest.size(), quote + 2) : quote);
    }
    return paths;
}

CommandLine command_line_from_text(std::string_view text) {
    return CommandLine{text.empty(), split_command_line(text)};
}

}  // namespace zarvik
