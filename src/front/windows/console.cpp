#include "front/windows/console.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace zarvik {
namespace {

UINT console_code_page = 0;

void restore_code_page() { SetConsoleOutputCP(console_code_page); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

bool use_parent_console() {
    if (!usable(GetStdHandle(STD_ERROR_HANDLE))) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    // The messages are UTF-8. The console, when there is one (the parent's,
    // attached here, or the console companion's own), is shared with the
    // parent, so its own code page comes back when the program ends.
    console_code_page = GetConsoleOutputCP();
    if (console_code_page != 0 && console_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restore_code_page);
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
