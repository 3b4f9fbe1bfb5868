// The drop window on Windows: Form1 on the screen, a small fixed window with
// the picture in its corner; files dropped on it are joined on a thread of
// their own, one drop at a time, while the window goes on answering.
#pragma once

namespace zarvik {

class Form1;

// Shows the window for `form` (loaded, its OutputFolder set) and runs it until
// it is closed; returns the exit status.
int run_drop_window(Form1& form);

}  // namespace zarvik
