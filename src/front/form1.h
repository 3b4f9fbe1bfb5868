// Form1: the program's one form, without the window. It owns the list of
// paths to join (List1) and the folder the output goes to (OutputFolder), and
// handles start-up and drops. The drop window shows it; a command-line run
// uses it alone, with no GUI library loaded.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "front/command_line.h"
#include "join/join_engine.h"
#include "join/sorted_file_list.h"

namespace zarvik {

// One line per input that was not joined, one per joined input of a format that
// does not join well, and one for an output that was not made or could not be
// put in place: "zarvik: PATH: REASON"; and one that says where a finished
// output went that does not stand under the output's name.
void report_failures(const JoinReport& report, std::FILE* stream);

class Form1 {
public:
    struct LoadResult {
        bool show_window = false;
        int exit_status = 0;  // when the window is not shown: the program ends with this
    };

    // Fixes OutputFolder, and on a non-empty command line joins its paths and
    // says that the program ends without showing the window.
    LoadResult Form_Load(const CommandLine& command_line, const std::string& executable_path);

    // A drop of files: its paths, and only its paths, are joined. `progress`
    // may abandon the join (see JoinProgressHook).
    JoinReport Form_OLEDragDrop(const std::vector<std::string>& Data, const JoinProgressHook& progress = {});

    SortedFileList List1;
    std::string OutputFolder;

private:
    JoinReport JoinListedFiles(const JoinProgressHook& progress = {});
};

}  // namespace zarvik
