#include "front/executable_path.h"

#include <windows.h>

#include "windows/wide_path.h"

namespace zarvik {

std::string running_executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        // A path that did not fit is cut short and fills the buffer.
        if (length < path.size()) {
            path.resize(length);
            return narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string folder_of(const std::string& executable_path) {
    const std::size_t separator = executable_path.find_last_of("\\/");
    if (separator == std::string::npos) return ".\\";
    return executable_path.substr(0, separator + 1);
}

}  // namespace zarvik
