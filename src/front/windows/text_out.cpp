#include "front/text_out.h"

#include <io.h>
#include <windows.h>


#include "windows/wide_path.h"

namespace zarvik {

void put_text(std::FILE* stream, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
        // Whatever the stream still holds goes first, in its order.
        std::fflush(stream);
        const std::wstring wide_text = wide(text);
        const wchar_t* at = wide_text.data();
        for (std::size_t left = wide_text.size(); left > 0;) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, at, static_cast<DWORD>(left), &written, nullptr) || written == 0) break;
            at += written;
            left -= written;
        }
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace zarvik
