// Form1: the program's one form, without the window. It owns the list of
// paths a command-line run joins (List1) and the folder the output goes to
// (OutputFolder), and handles start-up and drops. The drop window shows it; a
// command-line run uses it alone, with no GUI library loaded.
#pragma once

#include <string>
#include <vector>

#include "front/command_line.h"
#include "front/join_worker.h"
#include "join/join_engine.h"
#include "join/sorted_file_list.h"

namespace zarvik {

// Says report_lines() on standard error, a line each, as each is made.
void report_failures(const JoinReport& report);

class Form1 {
public:
    struct LoadResult {
        bool show_window = false;
        int exit_status = 0;  // when the window is not shown: the program ends with this
        bool joined = false;  // a command-line join ran: `report` says how it went
        JoinReport report;    // for the caller to tell
    };

    // Fixes OutputFolder, and on a non-empty command line joins its paths and
    // says that the program ends without showing the window. `progress` sees
    // that join (see JoinProgressHook).
    LoadResult Form_Load(CommandLine command_line, const std::string& executable_path,
                         const JoinProgressHook& progress = {});

    // A drop of files: its paths, and only its paths, are joined into
    // OutputFolder on `worker`'s thread, which sorts them into a list of the
    // join's own (List1 stays the window thread's). False, joining nothing,
    // while another join runs.
    bool Form_OLEDragDrop(std::vector<std::string> Data, JoinWorker& worker);

    SortedFileList List1;
    std::string OutputFolder;

private:
    JoinReport JoinListedFiles(const JoinProgressHook& progress = {});
};

}  // namespace zarvik
