/*
 * Turns a command line into a CommandLine in one of two ways. The first takes the shell's argv,
 * where each argument is already one path. The second takes a single Windows command text. For
 * that text, text_after_program_name cuts off the program's name, and split_command_line_arguments
 * scans the rest one character at a time, tracking whether it is inside quotes. split_command_line
 * keeps only the argument texts from that scan.
 */
#include "front/command_line.h"

#include <utility>

namespace zarvik {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CommandLine command_line_from_arguments(int argc, const char* const* argv) {
    CommandLine line;
    // argc counts the program's name, so only argc 1 or 0 means no arguments. argv {"zarvik", ""}
    // gives empty false and one empty path.
    line.empty = argc <= 1;
    for (int i = 1; i < argc; ++i) line.paths.emplace_back(argv[i]);
    return line;
}

std::string_view text_after_program_name(std::string_view line) {
    std::size_t at = 0;
    if (!line.empty() && line.front() == '"') {
        const std::size_t closing = line.find('"', 1);
        // An opening quote with no closing one makes the whole line the program's name, so the
        // result is empty.
        at = closing == std::string_view::npos ? line.size() : closing + 1;
    } else {
        while (at < line.size() && !is_blank(line[at])) ++at;
    }
    while (at < line.size() && is_blank(line[at])) ++at;
    // For `"C:\p q\z.exe"   a b` the name ends after the second quote, the blanks are skipped, and
    // the result is "a b".
    return line.substr(at);
}

std::vector<std::string> split_command_line(std::string_view text) {
    std::vector<std::string> texts;
    for (CommandLineArgument& argument : split_command_line_arguments(text)) texts.push_back(std::move(argument.text));
    return texts;
}

std::vector<CommandLineArgument> split_command_line_arguments(std::string_view text) {
    std::vector<CommandLineArgument> arguments;
    std::size_t at = 0;
    const std::size_t end = text.size();
    for (;;) {
        while (at < end && is_blank(text[at])) ++at;
        // Trailing blanks end the scan without adding an argument, so "  " gives none.
        if (at == end) break;
        std::string argument;
        bool quoted = false, was_quoted = false;
        while (at < end && (quoted || !is_blank(text[at]))) {
            const char c = text[at];
            if (c == '\\') {
                std::size_t backslashes = 0;
                while (at < end && text[at] == '\\') ++backslashes, ++at;
                if (at < end && text[at] == '"') {
                    // Three backslashes then a quote give one backslash and a literal quote. Two
                    // backslashes then a quote give one backslash and leave the quote to toggle
                    // quoting below.
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) argument += '"', ++at;
                } else {
                    // at is already past the run, so a lone backslash before an ordinary character
                    // stays as written.
                    argument.append(backslashes, '\\');
                }
            } else if (c == '"') {
                // Outside quotes, "" switches quoting on and off again. Standing alone, it yields
                // an empty argument marked quoted.
                if (quoted && at + 1 < end && text[at + 1] == '"') {
                    argument += '"';
                    at += 2;
                } else {
                    quoted = !quoted;
                    was_quoted = true;
                    ++at;
                }
            } else {
                argument += c;
                ++at;
            }
        }
        arguments.push_back(CommandLineArgument{std::move(argument), was_quoted});
    }
    return arguments;
}

CommandLine command_line_from_text(std::string_view text) {
    // "   " gives empty false with no paths. listed is left default here.
    return CommandLine{.empty = text.empty(), .paths = split_command_line(text), .listed = {}};
}

}  // namespace zarvik
