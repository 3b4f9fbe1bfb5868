#include "front/win32/console.h"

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

void use_parent_console() {
    if (usable(GetStdHandle(STD_ERROR_HANDLE))) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    // The messages are UTF-8; the console is the parent's, so its own code
    // page comes back when the program ends.
    console_code_page = GetConsoleOutputCP();
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit(restore_code_page);
}

bool error_stream_is_console() {
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    return usable(handle) && GetConsoleMode(handle, &mode);
}

}  // namespace zarvik
