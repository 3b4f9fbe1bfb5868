// The drop window on Windows: Form1 on the screen, a small fixed window with
// the picture in its corner; files dropped on it are joined on a thread of
// their own, one drop at a time, while the window goes on answering.
#pragma once

#include <string>
#include <vector>

namespace zarvik {

class Form1;

// Shows the window for `form` (loaded, its OutputFolder set) and runs it until
// it is closed; returns the exit status.
int run_drop_window(Form1& form);

// For a join started where nobody reads standard error (Send To, a drop on
// the program's icon, a shortcut): the window joins `paths` at once, showing
// the progress, then the outcome as a drop's (the badge, and the message for
// anything left out or warned of), and closes. `not_joined` are the items
// left out before the join, as "ITEM: reason". 0 when everything was joined.
int run_drop_window_joining(Form1& form, std::vector<std::string> paths, std::vector<std::string> not_joined = {});

}  // namespace zarvik
