// Puts what a user copies on the clipboard, for the window's Ctrl+V: files as
// Explorer's "Copy" puts them (a file drop), or text, one argument a line.
// It returns once another look finds its format there: wine's clipboard
// manager, started on first use, may empty the clipboard as it starts. With
// "held" first, it then keeps the clipboard open for a moment (well under
// the second a paste waits for it), as a clipboard manager does right after a
// change, saying "held" when it has it.
//
//   set_clipboard.exe [held] files PATH...
//   set_clipboard.exe [held] lines LINE...
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Text as one global block, ended as the format wants: files end with one
// more nul (a list of nul-ended names), text with one.
HGLOBAL block(const std::wstring& text, std::size_t header) {
    const std::size_t bytes = header + (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (memory == nullptr) return nullptr;
    auto* start = static_cast<char*>(GlobalLock(memory));
    std::memcpy(start + header, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    if (header != 0) {
        auto* files = reinterpret_cast<DROPFILES*>(start);
        files->pFiles = static_cast<DWORD>(header);
        files->fWide = TRUE;
    }
    GlobalUnlock(memory);
    return memory;
}

// Another program (wine's clipboard manager) may have it open a moment.
bool open_clipboard() {
    for (int i = 0; i < 100; ++i) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const bool held = count >= 2 && std::wcscmp(arguments[1], L"held") == 0;
    const int kind = held ? 2 : 1;
    const bool files = count >= kind + 2 && std::wcscmp(arguments[kind], L"files") == 0;
    const bool lines = count >= kind + 2 && std::wcscmp(arguments[kind], L"lines") == 0;
    if (!files && !lines) {
        std::fputs("usage: set_clipboard [held] files PATH... | [held] lines LINE...\n", stderr);
        return 2;
    }
    std::wstring text;
    for (int i = kind + 1; i < count; ++i) {
        text += arguments[i];
        if (files) text += L'\0';
        else if (i + 1 < count) text += L"\r\n";
    }
    const UINT format = files ? CF_HDROP : CF_UNICODETEXT;
    bool there = false;
    for (int attempt = 0; attempt < 5 && !there; ++attempt) {
        HGLOBAL memory = block(text, files ? sizeof(DROPFILES) : 0);
        if (memory == nullptr || !open_clipboard()) {
            std::fprintf(stderr, "set_clipboard: cannot open the clipboard (error %lu)\n", GetLastError());
            return 1;
        }
        EmptyClipboard();
        const bool set = SetClipboardData(format, memory) != nullptr;
        CloseClipboard();
        if (!set) {
            std::fprintf(stderr, "set_clipboard: cannot set the clipboard (error %lu)\n", GetLastError());
            return 1;
        }
        Sleep(200);
        there = IsClipboardFormatAvailable(format);
    }
    if (!there) {
        std::fputs("set_clipboard: the clipboard kept losing what was set\n", stderr);
        return 1;
    }
    if (held) {
        if (!open_clipboard()) {
            std::fprintf(stderr, "set_clipboard: cannot hold the clipboard (error %lu)\n", GetLastError());
            return 1;
        }
        std::puts("held");
        std::fflush(stdout);
        Sleep(600);
        CloseClipboard();
    }
    return 0;
}
