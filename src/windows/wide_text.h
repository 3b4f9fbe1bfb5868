// Text as UTF-8 inside the program and UTF-16 at the Windows calls. Windows
// names need not be valid UTF-16 (a lone surrogate is allowed), so a lone
// surrogate is carried in UTF-8's three-byte form (as WTF-8 does): every
// name the system gives comes back unchanged when it is handed back. Only the
// Windows files use it; it is built on every platform so that its tests run
// natively too, under the sanitizers.
#pragma once

#include <string>
#include <string_view>

namespace zarvik {

std::string utf8_from_utf16(std::u16string_view text);
// Bytes that are not UTF-8 (nor a lone surrogate in its three-byte form)
// become U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

}  // namespace zarvik
