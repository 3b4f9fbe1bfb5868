// Starts a program the way Explorer's Send To, a drop on a program's icon or
// a shortcut does: no console and no standard handles to inherit. Waits for
// it and exits with its exit status.
//
//   start_without_console.exe PROGRAM [ARGUMENT...]
//
// A window program itself, so that it has no console for the program to
// attach to either.
#include <windows.h>

#include <cstdio>
#include <string>

#include "front/command_line.h"
#include "windows/wide_path.h"

int main() {
    const std::string whole_line = zarvik::narrow(GetCommandLineW());
    std::wstring rest = zarvik::wide(std::string(zarvik::text_after_program_name(whole_line)));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, rest.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &start,
                        &process))
        return 125;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
