// What Explorer reads from the program files without running them: the
// version and names its Properties show, taken from the project's version,
// an icon with a drawing for each size the shell asks for, and no link time.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "windows/wide_path.h"

namespace zarvik {
namespace {

std::wstring beside_test(const char* name) {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\') + 1) + wide(name);
}

// The version resource's string NAME, in the language the program carries.
std::string version_string(const std::wstring& program, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) return "(no version resource)";
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(program.c_str(), 0, size, data.data())) return "(unreadable version resource)";
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(data.data(), query.c_str(), &value, &length) || length == 0) return "";
    return narrow(static_cast<const wchar_t*>(value));
}

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

// The pixel sizes of the first icon, the one Explorer shows for the file.
std::set<int> icon_sizes(const std::wstring& program) {
    std::set<int> sizes;
    HMODULE module =
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return sizes;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    const auto* group = found ? static_cast<const IconGroup*>(LockResource(LoadResource(module, found))) : nullptr;
    for (WORD i = 0; group != nullptr && i < group->count; ++i) {
        const IconGroupEntry& entry = group->entries[i];
        if (entry.width == entry.height) sizes.insert(entry.width == 0 ? 256 : entry.width);
    }
    FreeLibrary(module);
    return sizes;
}

class ProgramFile : public testing::TestWithParam<const char*> {};

TEST_P(ProgramFile, CarriesTheProjectVersionAndNames) {
    const std::wstring program = beside_test(GetParam());
    EXPECT_EQ(version_string(program, L"FileVersion"), ZARVIK_VERSION);
    EXPECT_EQ(version_string(program, L"ProductVersion"), ZARVIK_VERSION);
    EXPECT_EQ(version_string(program, L"ProductName"), "Zarvik");
    EXPECT_EQ(version_string(program, L"OriginalFilename"), GetParam());
    EXPECT_NE(version_string(program, L"FileDescription"), "");
    EXPECT_NE(version_string(program, L"LegalCopyright"), "");
}

TEST_P(ProgramFile, HasAnIconDrawnForEachShellSize) {
    EXPECT_EQ(icon_sizes(beside_test(GetParam())), (std::set<int>{16, 24, 32, 48, 256}));
}

// The same sources give the same bytes: no link time in the file header.
TEST_P(ProgramFile, CarriesNoLinkTime) {
    HMODULE module = LoadLibraryExW(beside_test(GetParam()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // As a data file the module's handle is its mapped bytes with the low bit set.
    const auto* base = reinterpret_cast<const unsigned char*>(reinterpret_cast<ULONG_PTR>(module) & ~ULONG_PTR{3});
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    EXPECT_EQ(headers->FileHeader.TimeDateStamp, 0u);
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramFile, testing::Values("zarvik.exe", "zarvik.com"));

}  // namespace
}  // namespace zarvik
