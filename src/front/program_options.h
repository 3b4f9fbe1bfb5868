// The few options the program takes, only ever as its first argument, so that
// every other argument stays a path byte for byte: "--help" and "--version"
// (unless a file of that name is there to be joined) and "--", after which
// every argument is a path.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "front/command_line.h"

namespace zarvik {

enum class StartRequest {
    Run,      // join the command line's paths, or open the window when there are none
    Help,     // print the usage on standard output and end
    Version,  // print the version on standard output and end
    NoFiles,  // "--" and nothing after it: say so and end with status 1
};

// Takes the option out of `line`; `file_exists` says whether a path names a
// file (a link, even a dangling one, counts), so that a file named "--help"
// is still joined.
StartRequest take_option(CommandLine& line, const std::function<bool(const std::string&)>& file_exists);

// Whether anything, a dangling link too, stands at `path`.
bool something_at(const std::string& path);

void print_usage(std::FILE* stream);
void print_version(std::FILE* stream);

}  // namespace zarvik
