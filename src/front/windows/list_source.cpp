#include "front/list_source.h"

#include <windows.h>

#include "windows/wide_path.h"

namespace zarvik {

ListSource::ListSource(const std::string& name) {
    if (name == "-") {
        handle_ = GetStdHandle(STD_INPUT_HANDLE);
        // A program started without a console or a pipe has no input: an
        // empty list, as from an empty file.
        return;
    }
    HANDLE file = CreateFileW(system_path(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(GetLastError());
        return;
    }
    handle_ = file;
    owned_ = true;
}

ListSource::~ListSource() {
    if (owned_) CloseHandle(static_cast<HANDLE>(handle_));
}

std::size_t ListSource::read(char* buffer, std::size_t size) {
    if (error_ != 0 || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return 0;
    DWORD got = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, wanted, &got, nullptr)) {
        const DWORD error = GetLastError();
        // The writing end of a pipe closed: the list has ended.
        if (error == ERROR_BROKEN_PIPE) return 0;
        error_ = static_cast<int>(error);
        return 0;
    }
    return got;
}

}  // namespace zarvik
