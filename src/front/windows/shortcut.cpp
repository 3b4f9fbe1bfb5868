#include "front/windows/shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>

#include "front/platform_words.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

bool named_as_shortcut(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".lnk";
}

// What reading `path` as a shortcut gave: nothing when it is no shortcut at
// all (a file that only bears the name), else the target's path, "" when the
// shortcut leads to no file system item (a printer, the Control Panel).
std::optional<std::string> target_of(const std::string& path) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return std::nullopt;
    std::optional<std::string> target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        const std::wstring name = system_path(path);
        if (SUCCEEDED(file->Load(name.c_str(), STGM_READ))) {
            // Where the target moved, the shell may look for it, but never
            // asks the user anything: a join runs unattended. Where it is not
            // found, the path stored is the answer.
            link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE);
            std::wstring found(32768, L'\0');
            target = "";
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

bool missing(const std::string& path) {
    if (GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

FollowedShortcuts with_shortcuts_followed(std::vector<std::string> paths) {
    FollowedShortcuts followed;
    for (std::string& path : paths) {
        std::string at = path;
        std::string reason;
        for (int steps = 0; named_as_shortcut(at); ++steps) {
            if (steps == kShortcutChainLimit) {
                reason = shortcut_chain_too_long();
                break;
            }
            const std::optional<std::string> target = target_of(at);
            if (!target) break;  // a file that only bears a shortcut's name is joined as it is
            if (target->empty()) {
                reason = shortcut_to_no_file();
                break;
            }
            if (missing(*target)) {
                reason = shortcut_to_missing_file(*target);
                break;
            }
            at = *target;
        }
        if (reason.empty())
            followed.paths.push_back(std::move(at));
        else
            followed.not_joined.push_back(path + ": " + reason);
    }
    return followed;
}

}  // namespace zarvik
