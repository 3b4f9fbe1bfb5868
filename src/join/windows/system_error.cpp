#include "join/system_error.h"

#include <windows.h>

#include "join/windows/folder_error.h"
#include "windows/wide_path.h"

namespace zarvik {

std::string system_error_text(int code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        // Wine has no words for this one; Windows says "An operation is not
        // supported on a directory".
        if (code == kNotForAFolder) return "Is a folder";
        return "Error " + std::to_string(static_cast<unsigned long>(code));
    }
    std::wstring words(text, length);
    LocalFree(text);
    // The system's messages end in ".\r\n"; a line of ours adds its own end.
    while (!words.empty() &&
           (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' || words.back() == L'.'))
        words.pop_back();
    return narrow(words);
}

bool says_output_disk_full(int code) {
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

bool is_not_allowed(int code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }
int out_of_memory_code() { return ERROR_NOT_ENOUGH_MEMORY; }

}  // namespace zarvik
