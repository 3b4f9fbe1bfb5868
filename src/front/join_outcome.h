// Every word the drop window shows a user, whichever toolkit draws it: how a
// drop ended (a line for the tooltip, and what a dialog says when something
// was left out or deserves a warning), the tooltips, and the question asked
// before a running join is abandoned. Texts are UTF-8; the faces convert them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "join/join_engine.h"

namespace zarvik {

// An input that went into the output, with what of it went in.
struct JoinedInput {
    std::string path;
    std::uint64_t size = 0;
};

// The badge a face draws on its picture for a while after a join: a tick for
// an output made from everything; an "i" for such an output that replaced an
// earlier one of the same minute (the outcome's notice says where that one
// is); an exclamation mark for whatever a dialog tells.
enum class OutcomeMark { Done, Replaced, Warning };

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
    std::vector<JoinedInput> joined;      // in the order they follow one another in the output
    bool failed = false;                  // something was not joined, or no output was made
    // A short notice the window shows by itself beside it for a while: the
    // output replaced an earlier one of the same minute, and where that one
    // is. Empty otherwise, and where a dialog tells it.
    std::string notice;

    // Whether the user needs more than the tooltip: something failed or warns.
    bool needs_telling() const { return failed || !warnings.empty(); }
    OutcomeMark mark() const {
        if (needs_telling()) return OutcomeMark::Warning;
        return notice.empty() ? OutcomeMark::Done : OutcomeMark::Replaced;
    }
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
// The same in a few lines, for a desktop notification, which shows only a
// few (dunst cuts a body after six) and goes to the notifier as one argument:
// what became of the output first, then the first few items not joined and
// warnings, the rest counted ("and 294 more"); a long item keeps its start
// and end. Its length is bounded, however many inputs failed.
std::string brief_text(const JoinOutcome& outcome);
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

// The "Last Join" window, which tells what the last drop became: its title,
// the context menu's item and the outcome dialog's button that open it.
std::string last_join_title();
std::string last_join_item();
std::string last_join_button();
// The output's path and size, whether it is still there (`output_there`),
// each input in the order it was joined with its size, and each item left
// out with its reason.
std::string last_join_text(const JoinOutcome& outcome, bool output_there);

// The context menu's item and the "Last Join" window's button that open the
// output with the desktop's player.
std::string play_item();
// Why the output of `outcome` was not played: it is no longer where it was
// made; no program is set to open files of its type (`type`, a MIME type or
// a file name extension); or the program set for it is Zarvik itself, which
// would join the output instead of playing it.
std::string output_moved(const JoinOutcome& outcome);
std::string no_player_for(const JoinOutcome& outcome, const std::string& type);
std::string zarvik_is_the_player(const JoinOutcome& outcome, const std::string& type);

// The whole join's progress, for the terminal's line and the tooltip:
// "1.2 GB of 3.3 GB, 85 MB/s, about 25 s left"; the rate and the time left
// only once `elapsed` (since the join began) is long enough to tell them.
std::string progress_words(std::uint64_t done, std::uint64_t total, std::chrono::steady_clock::duration elapsed);
// The window's title: "Zarvik", or while a join runs, how much of it is done
// first ("37% Zarvik"), where a narrow title bar still shows it.
std::string window_title(bool joining, int permille);

// Said when Ctrl+V finds no files on the clipboard.
std::string nothing_to_paste();
// Said when another program keeps the clipboard open past a moment's wait.
std::string clipboard_in_use();
// The window's description for screen readers, before the first drop.
std::string window_description();

}  // namespace zarvik
