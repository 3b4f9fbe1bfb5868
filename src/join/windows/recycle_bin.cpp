// The Recycle Bin. The shell, asked to recycle a file it cannot recycle (a
// network drive, a file too big for the bin), may delete it for good instead,
// and does not say which it did: the file gets a second name first, and only
// once the shell has left the file with a name elsewhere (its link count
// stays two: one name in the bin) does that second name go. Otherwise the
// second name is the file, kept where it was.
#include <windows.h>
#include <shellapi.h>

#include "join/temporary_name.h"
#include "join/trash.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

DWORD link_count(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD count = GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 0;
    CloseHandle(file);
    return count;
}

}  // namespace

std::string move_to_trash(const std::string& path, const std::string&) {
    const std::wstring file = system_path(path);
    const std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
    std::wstring spare;
    for (int attempt = 0; attempt < 100 && spare.empty(); ++attempt) {
        std::wstring candidate = system_path(folder + new_temporary_name());
        if (CreateHardLinkW(candidate.c_str(), file.c_str(), nullptr)) spare = std::move(candidate);
        else if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // Without a second name (FAT, exFAT) there is no knowing whether the
    // shell deleted it: it stays where it is.
    if (spare.empty()) return "";
    std::wstring from = file;
    from.push_back(L'\0');  // the list of files ends in two
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const bool done = SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
    const bool recycled = done && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES && link_count(spare) >= 2;
    if (recycled) {
        DeleteFileW(spare.c_str());  // only the second name: the file is in the bin
        return path;
    }
    // Deleted for good, or still there: the second name keeps it, under the
    // name it had where that is free again.
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) MoveFileExW(spare.c_str(), file.c_str(), 0);
    else DeleteFileW(spare.c_str());
    return "";
}

}  // namespace zarvik
