// The command-line splitter against the system's own CommandLineToArgvW: the
// same arguments for the texts Windows' callers write (doubled quotes inside
// quotes aside, where the two rule sets of Windows themselves differ).
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "front/command_line.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

std::vector<std::string> system_split(const std::string& text) {
    int count = 0;
    const std::wstring line = L"zarvik.exe " + wide(text);
    wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> split;
    for (int i = 1; i < count; ++i) split.push_back(narrow(arguments[i]));
    LocalFree(arguments);
    return split;
}

TEST(ArgumentRules, SameAsTheSystems) {
    const char* texts[] = {
        R"("C:\v\a b.mpg" "C:\v\c.mpg")",
        R"(C:\clips\b.mpg C:\clips\a.mpg)",
        "a.mpg \t  \"b c.mpg\"  ",
        R"("C:\v\a b.mpg)",
        R"(C:\v\ \\srv\share\a.mpg)",
        R"("C:\v\\" x)",
        R"(a\"b "c\\\"d")",
        R"(a"b c"d e)",
        "\"caf\xC3\xA9 \xE6\xBC\xA2.mpg\"",
    };
    for (const char* text : texts) EXPECT_EQ(split_command_line(text), system_split(text)) << text;
}

}  // namespace
}  // namespace zarvik
