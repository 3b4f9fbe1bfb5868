#include "join/output_file.h"

#include <windows.h>

#include <random>
#include <vector>

#include "join/windows/wide_path.h"

namespace zarvik {
namespace {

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
        std::string path = folder + ".zarvik-" + random_suffix() + ".part";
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

int OutputFile::publish(const std::string& final_path) {
    if (fd_ == kNoFile) return error_ != 0 ? error_ : ERROR_INVALID_HANDLE;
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

void OutputFile::discard() {
    if (fd_ != kNoFile) CloseHandle(fd_);
    fd_ = kNoFile;
    // Where the file system could not mark it for removal.
    if (!temporary_path_.empty()) DeleteFileW(system_path(temporary_path_).c_str());
    temporary_path_.clear();
}

}  // namespace zarvik
