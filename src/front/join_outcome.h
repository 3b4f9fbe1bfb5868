// Every word the drop window shows a user, whichever toolkit draws it: how a
// drop ended (a line for the tooltip, and what a dialog says when something
// was left out or deserves a warning), the tooltips, and the question asked
// before a running join is abandoned. Texts are UTF-8; the faces convert them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "join/join_engine.h"

namespace zarvik {

struct JoinOutcome {
    bool output_made = false;
    std::string output_path;  // where it is (or would have been)
    std::string output_name;  // "mpg-HHMM.mpg"
    std::uint64_t output_size = 0;
    std::string headline;                 // a few words for a dialog's title: "No output was made"
    std::string summary;                  // one line: what became of the drop
    std::string what_became;              // what became of the output, a sentence or two
    std::vector<std::string> not_joined;  // "PATH: reason", one per item left out of the output
    std::vector<std::string> warnings;    // "PATH: warning", one per input joined of a kind that does not join well
    bool failed = false;                  // something was not joined, or no output was made

    // Whether the user needs more than the tooltip: something failed or warns.
    bool needs_telling() const { return failed || !warnings.empty(); }
};

// `not_joined_items` are the drop's items left out before the join, each as
// "ITEM: reason" (a web link that names no local file, a shortcut to a
// missing file); they are counted as not joined.
JoinOutcome outcome_of(const JoinReport& report, const std::vector<std::string>& not_joined_items = {});

// "ITEM: not a local file": an item of a drop that names no local file, such
// as a web link, which is left out of the join.
std::string not_a_local_file(const std::string& item);

// "12.3 MB" and the like, in thousands.
std::string size_in_words(std::uint64_t bytes);

// For an output that could not be begun because writing in its folder was not
// allowed from the start: what the user can do about it (outputs always go
// beside the program). Empty for any other error, and for one that came
// during the join (a failing disk made read-only).
std::string where_outputs_go(const JoinReport& report);

// The window's title, and the title of its message boxes.
inline constexpr const char* kWindowTitle = "Zarvik";

// The window's tooltip: while a join runs, after a join (its summary first),
// or before the first drop (`last` null).
std::string window_tip(bool joining, const JoinOutcome* last);
// Shown at once to a drag of files that comes in while a join runs.
std::string busy_tip();

// What a dialog says about a drop that needs telling: the items not joined,
// the warnings, then what became of the output.
std::string dialog_text(const JoinOutcome& outcome);
// A dialog's title: "Zarvik: " and the headline.
std::string dialog_title(const JoinOutcome& outcome);
// The dialog's button that shows the output in the file manager.
std::string show_in_folder_button();
// Where a dialog has yes and no only: asked after its text.
std::string show_in_folder_question();
// The context menu's item, naming the last output made, if any.
std::string show_in_folder_item(const JoinOutcome* last);

// The context menu's item that keeps the window above other windows.
std::string keep_above_item();

// Asked before a running join is abandoned by closing the window.
std::string abandon_question();

}  // namespace zarvik
