#include "join/output_file.h"

#include <windows.h>

#include <random>
#include <vector>

#include "join/windows/wide_path.h"

namespace zarvik {
namespace {

constexpr const char* kTemporaryPrefix = ".zarvik-";
constexpr const char* kTemporarySuffix = ".part";

std::string random_suffix() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += digits[random() % 32];
    return suffix;
}

bool set_delete_on_close(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

OutputFile::OutputFile(const std::string& folder) : folder_(folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + kTemporaryPrefix + random_suffix() + kTemporarySuffix;
        // DELETE access, so that the file can be marked for removal and
        // renamed through this handle; no sharing, nobody else needs it.
        HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error_ = static_cast<int>(GetLastError());
            if (error_ == ERROR_FILE_EXISTS) continue;
            return;
        }
        fd_ = file;
        error_ = 0;
        temporary_path_ = std::move(path);
        // Marked for removal until it is complete: the system removes it when
        // the program ends for whatever reason, killed too. The undoable way:
        // FILE_FLAG_DELETE_ON_CLOSE cannot be taken back before publishing.
        set_delete_on_close(fd_, true);
        return;
    }
}

OutputFile::~OutputFile() { discard(); }

int OutputFile::cut_back() {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(end_);
    if (!SetFilePointerEx(fd_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(fd_)) return static_cast<int>(GetLastError());
    return 0;
}

void OutputFile::written(std::uint64_t) {
    // Windows writes back behind the copy on its own; publish() waits for it.
}

int OutputFile::publish(const std::string& final_path) {
    if (fd_ == kNoFile) return error_ != 0 ? error_ : ERROR_INVALID_HANDLE;
    // On the disk before it is named, so that a power cut after "done"
    // leaves the whole new output. The file system's journal keeps the name.
    if (!FlushFileBuffers(fd_)) return static_cast<int>(GetLastError());
    // Kept first, renamed second: a run that dies in between leaves a named
    // temporary, never a lost output. The other way round, the renamed file
    // would go at close, and with it the old output it replaced.
    if (!set_delete_on_close(fd_, false)) return static_cast<int>(GetLastError());
    const std::wstring target = system_path(final_path);
    std::vector<char> room(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(room.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    if (!SetFileInformationByHandle(fd_, FileRenameInfo, rename, static_cast<DWORD>(room.size()))) {
        // The old output is held open by another program (error 5), or the
        // name cannot be had: the temporary goes, the failure is said.
        const int error = static_cast<int>(GetLastError());
        set_delete_on_close(fd_, true);
        return error;
    }
    temporary_path_.clear();
    return 0;
}

namespace {

// Volume and file number: the same file under any of its names.
bool identity_of(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return known;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

void OutputFile::clear_abandoned_temporaries(const std::vector<InputReport>& inputs) {
    // A run that died between keeping its output and renaming it left its
    // temporary under a name. A live run holds its own without sharing, and
    // a run reading one (named as an input) does not share it for deletion,
    // so the system refuses to delete either of those.
    WIN32_FIND_DATAW found{};
    const std::wstring folder = system_path(folder_);
    HANDLE search = FindFirstFileW((folder + wide(kTemporaryPrefix) + L"*" + wide(kTemporarySuffix)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<BY_HANDLE_FILE_INFORMATION> named;
    bool named_known = false;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring path = folder + found.cFileName;
        if (!named_known) {
            for (const InputReport& input : inputs)
                if (BY_HANDLE_FILE_INFORMATION info{}; identity_of(system_path(input.path), info))
                    named.push_back(info);
            named_known = true;
        }
        // Named to salvage it: an input is never deleted.
        BY_HANDLE_FILE_INFORMATION info{};
        if (!identity_of(path, info)) continue;
        bool is_input = false;
        for (const auto& input : named) is_input = is_input || same_file(input, info);
        if (!is_input) DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void OutputFile::discard() {
    if (fd_ != kNoFile) CloseHandle(fd_);
    fd_ = kNoFile;
    // Where the file system could not mark it for removal.
    if (!temporary_path_.empty()) DeleteFileW(system_path(temporary_path_).c_str());
    temporary_path_.clear();
}

}  // namespace zarvik
