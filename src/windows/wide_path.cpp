#include "windows/wide_path.h"

#include <windows.h>

#include "windows/wide_text.h"

namespace zarvik {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wide(std::string_view utf8) {
    const std::u16string text = utf16_from_utf8(utf8);
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

std::string narrow(std::wstring_view utf16) {
    return utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

std::wstring system_path(std::string_view path) {
    std::wstring text = wide(path);
    // Below this the classic calls take the path as it is (a folder's path
    // must leave room for a file name of 8.3 characters).
    constexpr std::size_t kShortEnough = MAX_PATH - 12;
    if (text.size() < kShortEnough || text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return text;
    // \\?\ turns off the system's clean-up of a path (slashes, "." and ".."),
    // so the full path is made first, the way the short form would be read.
    const DWORD needed = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return text;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return text;
    full.resize(length);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace zarvik
