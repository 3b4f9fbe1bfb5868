#include "front/windows/console.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

namespace zarvik {
namespace {

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

bool use_parent_console() {
    if (!usable(GetStdHandle(STD_ERROR_HANDLE))) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    // The console's code page is left as the user set it: the messages go
    // to a console as wide characters (see text_out.h).
    return true;
}

void leave_own_console() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

bool error_stream_is_console() {
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    return usable(handle) && GetConsoleMode(handle, &mode);
}

}  // namespace zarvik
