#include <windows.h>

#include "join/sort_keys.h"
#include "windows/wide_path.h"

namespace zarvik {

std::optional<std::string> sorting_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const std::wstring given = wide(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return std::nullopt;
    full.resize(length);
    // Long names only where the file is there to tell them; a short 8.3
    // name always holds a tilde, and a path without one needs no look.
    if (full.find(L'~') == std::wstring::npos) return narrow(full);
    std::wstring long_form(full.size() + 1, L'\0');
    length = GetLongPathNameW(full.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
    if (length >= long_form.size()) {
        long_form.resize(length);
        length = GetLongPathNameW(full.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
    }
    if (length == 0 || length >= long_form.size()) return narrow(full);
    long_form.resize(length);
    return narrow(long_form);
}

}  // namespace zarvik
