#include "join/input_file.h"

#include <windows.h>

#include "join/clip_format.h"
#include "join/windows/folder_error.h"
#include "join/windows/wide_path.h"

namespace zarvik {
namespace {

std::int64_t ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// Fills in the input's size and format; on failure fills in the status.
bool open_input(HANDLE file, InputReport& report, BY_HANDLE_FILE_INFORMATION& info) {
    if (file == INVALID_HANDLE_VALUE) {
        report.status = InputStatus::CannotOpen;
        report.error = static_cast<int>(GetLastError());
        return false;
    }
    // A device (NUL, CON, a serial port) or a pipe is never read: reading one
    // may never end.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        report.status = InputStatus::NotRegularFile;
        return false;
    }
    if (!GetFileInformationByHandle(file, &info)) {
        report.status = InputStatus::CannotOpen;
        report.error = static_cast<int>(GetLastError());
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        report.status = InputStatus::NotRegularFile;
        report.error = kNotForAFolder;
        return false;
    }
    report.size = size_of(info);
    return true;
}

}  // namespace

InputFile::InputFile(const std::string& path, InputReport& report) {
    // Other programs may go on reading and writing the file while it is
    // joined; its length is the one seen here. It cannot be deleted under
    // the join, so that no run's clearing of leftover temporaries takes a
    // file another run is reading. Backup semantics let a folder be opened,
    // so that it is named as a folder.
    HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    open_ = open_input(file, report, info);
    if (file != INVALID_HANDLE_VALUE) file_ = file;
    opened_size_ = size_of(info);
    opened_modified_ = ticks(info.ftLastWriteTime);
}

ClipFormat InputFile::format_from_head() const {
    unsigned char head[kClipFormatHeadSize];
    DWORD got = 0;
    const bool read = ReadFile(file_, head, sizeof head, &got, nullptr);
    // The copy starts at the beginning.
    SetFilePointerEx(file_, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
    return read && got > 0 ? clip_format_of(std::span(head, static_cast<std::size_t>(got))) : ClipFormat::Other;
}

bool InputFile::changed_since_opened() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file_, &info)) return true;
    return size_of(info) != opened_size_ || ticks(info.ftLastWriteTime) != opened_modified_;
}

InputFile::~InputFile() {
    if (file_ != kNoFile) CloseHandle(file_);
}

}  // namespace zarvik
