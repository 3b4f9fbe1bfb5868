#include "join/output_file.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "join/temporary_name.h"
#include "join/trash.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

constexpr int kNameAttempts = 100;

bool set_delete_on_close(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames the open file; 0 or the system's error code.
int rename_open_file(HANDLE file, const std::string& to, bool replace) {
    const std::wstring target = system_path(to);
    std::vector<char> room(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(room.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(room.size()))
               ? 0
               : static_cast<int>(GetLastError());
}

bool name_taken(int error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }
// What a program that holds a file open without letting it be renamed (a
// player) makes the rename answer.
bool held_open(int error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION; }

std::optional<std::int64_t> creation_time(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) |
                                     data.ftCreationTime.dwLowDateTime);
}

std::optional<std::int64_t> creation_time(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) |
                                     info.ftCreationTime.dwLowDateTime);
}

}  // namespace

OutputFile::OutputFile(const std::string& folder) : folder_(folder) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = folder + new_temporary_name();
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

// A finished output that does not take the name: beside it, under a name
// that says why, then, where it is the earlier one, into the Recycle Bin.
SetAsideOutput OutputFile::set_self_aside(const std::string& final_path, SetAsideReason reason) {
    const bool stays_beside = reason == SetAsideReason::NameInUse || reason == SetAsideReason::FolderAtName;
    const std::string label = reason == SetAsideReason::NameInUse      ? "name in use"
                              : reason == SetAsideReason::FolderAtName ? "folder in the way"
                                                                       : "earlier";
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        std::string beside = set_aside_path(final_path, label, attempt);
        const int error = rename_open_file(fd_, beside, false);
        if (name_taken(error)) continue;
        if (error != 0) break;
        temporary_path_.clear();
        if (stays_beside) return SetAsideOutput{reason, SetAsidePlace::Folder, beside};
        CloseHandle(fd_);  // the shell opens it to recycle it
        fd_ = kNoFile;
        if (!move_to_trash(beside, final_path).empty()) return SetAsideOutput{reason, SetAsidePlace::Trash, beside};
        return SetAsideOutput{reason, SetAsidePlace::Folder, beside};
    }
    // It keeps its temporary name, which the next run leaves be as it can
    // see it is not empty.
    const std::string kept = temporary_path_;
    temporary_path_.clear();
    return SetAsideOutput{reason, SetAsidePlace::Folder, kept};
}

Publication OutputFile::publish(const std::string& final_path) {
    Publication result;
    if (fd_ == kNoFile) {
        result.error = error_ != 0 ? error_ : ERROR_INVALID_HANDLE;
        return result;
    }
    // On the disk before it is named, so that a power cut after "done"
    // leaves the whole new output. The file system's journal keeps the name.
    // Kept first, renamed second: a run that dies in between leaves a named
    // temporary, never a lost output. The other way round, the renamed file
    // would go at close, and with it the old output it replaced.
    if (!FlushFileBuffers(fd_) || !set_delete_on_close(fd_, false)) {
        result.error = static_cast<int>(GetLastError());
        return result;
    }
    // Windows cannot swap two names: the earlier output steps aside first,
    // under a name that says what it is, and goes to the Recycle Bin once
    // this one has the name.
    std::string earlier;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const int error = rename_open_file(fd_, final_path, false);
        if (error == 0) {
            temporary_path_.clear();
            break;
        }
        if (!name_taken(error)) {
            result.error = error;
            break;
        }
        const DWORD attributes = GetFileAttributesW(system_path(final_path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The folder keeps its name; this output stands beside it.
            result.set_aside = set_self_aside(final_path, SetAsideReason::FolderAtName);
            break;
        }
        const std::optional<std::int64_t> theirs = creation_time(final_path);
        const std::optional<std::int64_t> ours = creation_time(fd_);
        if (theirs && ours && *theirs > *ours) {
            // Begun by a join that started after this one: it keeps the name.
            result.set_aside = set_self_aside(final_path, SetAsideReason::StartedEarlier);
            break;
        }
        int moved = ERROR_FILE_EXISTS;
        for (int n = 1; n <= kNameAttempts && name_taken(moved); ++n) {
            const std::string aside = set_aside_path(final_path, "earlier", n);
            moved = MoveFileExW(system_path(final_path).c_str(), system_path(aside).c_str(), 0)
                        ? 0
                        : static_cast<int>(GetLastError());
            if (moved == 0) earlier = aside;
        }
        if (held_open(moved)) {
            // A player holds the earlier output open: it stays, and this
            // one, however long it took, is kept beside it.
            result.set_aside = set_self_aside(final_path, SetAsideReason::NameInUse);
            break;
        }
        if (moved != 0 && moved != ERROR_FILE_NOT_FOUND) {
            result.error = moved;
            break;
        }
    }
    if (!temporary_path_.empty() && !result.set_aside && result.error == 0) result.error = ERROR_ALREADY_EXISTS;
    if (temporary_path_.empty() && !result.set_aside && result.error == 0 && !earlier.empty()) {
        const bool recycled = !move_to_trash(earlier, final_path).empty();
        result.set_aside = SetAsideOutput{SetAsideReason::EarlierOutput,
                                          recycled ? SetAsidePlace::Trash : SetAsidePlace::Folder, earlier};
    } else if (!earlier.empty()) {
        // This output did not take the name after all: the earlier one gets
        // it back where it is free.
        MoveFileExW(system_path(earlier).c_str(), system_path(final_path).c_str(), 0);
    }
    if (result.error != 0 && fd_ != kNoFile) set_delete_on_close(fd_, true);
    return result;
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

void OutputFile::clear_abandoned_temporaries(const SortedFileList& inputs) {
    // A run that died between keeping its output and renaming it left its
    // temporary under a name, whole: it goes to the Recycle Bin, never away.
    // An empty one holds nothing to keep and simply goes. Each is first
    // opened for this program alone: a live run holds its own temporary
    // (this one's too) without sharing, and a run reading one (named as an
    // input) does not share it for deletion, so either is left be, as is a
    // file named as an input of this join.
    WIN32_FIND_DATAW found{};
    const std::wstring folder = system_path(folder_);
    HANDLE search = FindFirstFileW((folder + L".zarvik-*.part").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<BY_HANDLE_FILE_INFORMATION> named;
    bool named_known = false;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !is_temporary_name(narrow(found.cFileName))) continue;
        const std::wstring path = folder + found.cFileName;
        if (!named_known) {
            for (std::size_t i = 0; i < inputs.count(); ++i)
                if (BY_HANDLE_FILE_INFORMATION info{}; identity_of(system_path(inputs.entry(i)), info))
                    named.push_back(info);
            named_known = true;
        }
        const HANDLE held = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (held == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION info{};
        bool leave = !GetFileInformationByHandle(held, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        for (const auto& input : named) leave = leave || same_file(input, info);
        const bool empty = info.nFileSizeHigh == 0 && info.nFileSizeLow == 0;
        if (!leave && empty) set_delete_on_close(held, true);
        CloseHandle(held);
        if (!leave && !empty) move_to_trash(folder_ + narrow(found.cFileName), folder_ + narrow(found.cFileName));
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
