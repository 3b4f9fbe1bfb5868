// Prints what a shell shortcut (.lnk) starts, as the shell reads it: the
// target's path on one line, then its arguments on the next (empty when it
// has none). Exits 1, saying why, when the shortcut cannot be read.
//
//   shortcut_target.exe SHORTCUT.lnk
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

#include "windows/wide_path.h"

namespace {

int failed(const char *what, HRESULT result) {
    std::fprintf(stderr, "shortcut_target: %s: HRESULT 0x%08lx\n", what, static_cast<unsigned long>(result));
    return 1;
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) {
        std::fputs("usage: shortcut_target SHORTCUT.lnk\n", stderr);
        return 2;
    }
    const std::wstring shortcut = arguments[1];
    LocalFree(arguments);

    if (const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(result))
        return failed("CoInitializeEx", result);
    IShellLinkW *link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void **>(&link));
    if (FAILED(result)) return failed("CoCreateInstance(ShellLink)", result);
    IPersistFile *file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file));
    if (FAILED(result)) return failed("IPersistFile", result);
    result = file->Load(shortcut.c_str(), STGM_READ);
    if (FAILED(result)) return failed(zarvik::narrow(shortcut).c_str(), result);

    std::wstring target(32768, L'\0');
    result = link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH);
    if (FAILED(result)) return failed("GetPath", result);
    target.resize(wcslen(target.c_str()));
    std::wstring parameters(32768, L'\0');
    result = link->GetArguments(parameters.data(), static_cast<int>(parameters.size()));
    if (FAILED(result)) return failed("GetArguments", result);
    parameters.resize(wcslen(parameters.c_str()));

    std::printf("%s\n%s\n", zarvik::narrow(target).c_str(), zarvik::narrow(parameters).c_str());
    file->Release();
    link->Release();
    CoUninitialize();
    return 0;
}
