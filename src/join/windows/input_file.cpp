#include "join/input_file.h"

#include <windows.h>

#include "join/windows/folder_error.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

std::int64_t ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// The change time moves with every write and every change of the file's
// attributes or name, also when a program puts the last write time back after
// saving (as copy tools do). 0 where the file system keeps none.
std::int64_t change_time_of(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return 0;
    return basic.ChangeTime.QuadPart;
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    // Other programs may go on reading and writing the file while it is
    // joined; its length is the one seen here. It cannot be deleted under
    // the join, so that no run's clearing of leftover temporaries takes a
    // file another run is reading. Backup semantics let a folder be opened,
    // so that it is named as a folder.
    file_ = CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        file_ = kNoFile;
        error_ = static_cast<int>(GetLastError());
        return;
    }
    // A device (NUL, CON, a serial port) or a pipe is never read: reading one
    // may never end.
    if (GetFileType(file_) != FILE_TYPE_DISK) {
        failure_ = OpenFailure::NotRegularFile;
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file_, &info)) {
        error_ = static_cast<int>(GetLastError());
        return;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        failure_ = OpenFailure::NotRegularFile;
        error_ = kNotForAFolder;
        return;
    }
    failure_ = OpenFailure::None;
    opened_size_ = size_of(info);
    opened_modified_ = ticks(info.ftLastWriteTime);
    opened_changed_ = change_time_of(file_);
}

std::uint64_t stated_size(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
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
    // Longer than it was: a clip still being recorded, whose first bytes,
    // the ones joined, stay as they were.
    if (size_of(info) > opened_size_) return false;
    return size_of(info) < opened_size_ || ticks(info.ftLastWriteTime) != opened_modified_ ||
           change_time_of(file_) != opened_changed_;
}

InputFile::~InputFile() {
    if (file_ != kNoFile) CloseHandle(file_);
}

}  // namespace zarvik
