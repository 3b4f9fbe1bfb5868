// Paths at the Windows calls: UTF-16, and in the \\?\ form once they are too
// long for the classic calls, so that paths past 260 characters work.
#pragma once

#include <string>
#include <string_view>

namespace zarvik {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// `path` as the file calls should get it: unchanged while it is short (so
// that device names such as NUL keep their meaning), made absolute and
// prefixed with \\?\ once it is long.
std::wstring system_path(std::string_view path);

}  // namespace zarvik
