// Makes a shell shortcut (.lnk) as Explorer does, to a target that need not
// exist (a shortcut to a missing file, or to a shortcut made later).
//
//   make_shortcut.exe SHORTCUT.lnk TARGET
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) {
        std::fputs("usage: make_shortcut SHORTCUT.lnk TARGET\n", stderr);
        return 2;
    }
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(result))
        result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link));
    if (SUCCEEDED(result)) result = link->SetPath(arguments[2]);
    if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) result = file->Save(arguments[1], TRUE);
    if (FAILED(result)) {
        std::fprintf(stderr, "make_shortcut: HRESULT 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    return 0;
}
