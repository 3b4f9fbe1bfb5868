#include "front/text_out.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

namespace zarvik {
namespace {

// A part at a time through a buffer on the stack: writing asks for no
// memory, so that running out of it can still be said.
constexpr std::size_t kPart = 256;

void write_console(HANDLE console, std::string_view text) {
    wchar_t wide_part[kPart];
    while (!text.empty()) {
        std::size_t take = std::min(text.size(), kPart);
        // A part ends between characters, never inside one.
        while (take < text.size() && take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) --take;
        if (take == 0) take = std::min(text.size(), kPart);
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(take), wide_part,
                                              static_cast<int>(kPart));
        for (int done = 0; done < units;) {
            DWORD written = 0;
            if (!WriteConsoleW(console, wide_part + done, static_cast<DWORD>(units - done), &written, nullptr) ||
                written == 0)
                return;  // nowhere left to say that it could not be said
            done += static_cast<int>(written);
        }
        text.remove_prefix(take);
    }
}

}  // namespace

void put_text(std::FILE* stream, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);  // whatever the stream still holds goes first, in its order
        write_console(handle, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace zarvik
