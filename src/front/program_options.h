// The few options the program takes, only ever before its paths, so that every
// other argument stays a path byte for byte: "--help" and "--version" (first
// and alone in meaning), "--files-from LIST" with "--null" or "-0", and "--",
// after which every argument is a path. An option's word is a path instead
// when a file of that name is there to be joined (`zarvik *` in a folder that
// holds one).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "front/command_line.h"

namespace zarvik {

enum class StartRequest {
    Run,        // join the paths (the command line's and the lists'), or open the window when there are none
    Help,       // print the usage on standard output and end
    Version,    // print the version on standard output and end
    NoFiles,    // "--" and nothing after it: say so and end with status 1
    BadOption,  // an option without what it needs: say `problem` and end with status 1
};

struct StartOptions {
    StartRequest request = StartRequest::Run;
    std::vector<std::string> lists;  // "--files-from LIST", in order given ("-": standard input)
    bool null_separated = false;     // "--null" or "-0": the lists are NUL-separated
    std::string problem;             // for BadOption: what is wrong, in words
};

// Takes the options out of the front of `line`; `file_exists` says whether a
// path names a file (a link, even a dangling one, counts).
StartOptions take_options(CommandLine& line, const std::function<bool(const std::string&)>& file_exists);

// Whether anything, a dangling link too, stands at `path`.
bool something_at(const std::string& path);

void print_usage(std::FILE* stream);
void print_version(std::FILE* stream);

}  // namespace zarvik
