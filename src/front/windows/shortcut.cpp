#include "front/windows/shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "windows/wide_path.h"

namespace zarvik {
namespace {

bool named_as_shortcut(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".lnk";
}

// The target's path, or "" when `path` is no shortcut to a file system item.
std::string target_of(const std::string& path) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return "";
    std::string target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        const std::wstring name = system_path(path);
        if (SUCCEEDED(file->Load(name.c_str(), STGM_READ))) {
            // Where the target moved, the shell may look for it, but never
            // asks the user anything: a join runs unattended. Where it is not
            // found, the path stored is the answer, and fails as a dangling
            // link does.
            link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE);
            std::wstring found(32768, L'\0');
            if (link->GetPath(found.data(), static_cast<int>(found.size()), nullptr, 0) == S_OK) {
                found.resize(wcslen(found.c_str()));
                target = narrow(found);
            }
        }
        file->Release();
    }
    link->Release();
    return target;
}

}  // namespace

std::vector<std::string> with_shortcuts_followed(std::vector<std::string> paths) {
    for (std::string& path : paths) {
        if (!named_as_shortcut(path)) continue;
        if (std::string target = target_of(path); !target.empty()) path = std::move(target);
    }
    return paths;
}

}  // namespace zarvik
