#include "front/win32/drop_window.h"

namespace zarvik {

int run_drop_window(Form1&) { return 0; }

}  // namespace zarvik
