/*
 * Offers what can be done with a finished join's output: play it, show it in Explorer, or see both
 * in a task dialog placed under the drop window. show_last_join_aside copies the outcome, notes
 * whether the output file is still there and records the window's rectangle. It then runs the
 * dialog on a detached thread so the drop window keeps answering. The dialog's callback enables
 * its two buttons only when output was made and found, and sends clicks to play_output and
 * show_in_explorer. play_output returns words for the user when the file is gone, has no
 * associated program, or would open in this program.
 */
#include "front/win32/last_join.h"

// After windows.h:
#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <iterator>
#include <thread>

#include "front/say.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

constexpr int kPlayButton = 101;
constexpr int kShowButton = 102;

// there sets whether the buttons start enabled; play_output checks the file again on each click.
struct LastJoinDialog {
    JoinOutcome outcome;
    bool there;
    RECT beside;
};

// The file name of a program's path, without regard to case.
bool same_program_name(std::wstring a, std::wstring b) {
    return CompareStringOrdinal(PathFindFileNameW(a.c_str()), -1, PathFindFileNameW(b.c_str()), -1, TRUE) ==
           CSTR_EQUAL;
}

// GetModuleFileNameW returns the buffer size when the path is cut short, so the buffer doubles
// until the length fits: a 300-character path fails at 260 and fits at 520.
std::wstring this_program() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

// The words go both through say and into a message box owned by the given window.
void say_aside(HWND owner, const std::string& words) {
    say(words);
    MessageBoxW(owner, wide(words).c_str(), wide(kWindowTitle).c_str(), MB_OK | MB_ICONINFORMATION);
}

HRESULT CALLBACK dialog_event(HWND dialog, UINT event, WPARAM w, LPARAM, LONG_PTR data) {
    const auto& shown = *reinterpret_cast<const LastJoinDialog*>(data);
    switch (event) {
        case TDN_CREATED: {
            const bool usable = shown.outcome.output_made && shown.there;
            SendMessageW(dialog, TDM_ENABLE_BUTTON, kPlayButton, usable);
            SendMessageW(dialog, TDM_ENABLE_BUTTON, kShowButton, usable);
            // Under the drop window, never over it: it is the next drop's target.
            RECT size{};
            GetWindowRect(dialog, &size);
            SetWindowPos(dialog, nullptr, shown.beside.left, shown.beside.bottom + 8, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return S_OK;
        }
        case TDN_BUTTON_CLICKED:
            // S_FALSE keeps the dialog open after Play or Show; any other button, such as Close,
            // gets S_OK and closes it.
            if (w == kPlayButton) {
                if (const std::string refused = play_output(dialog, shown.outcome); !refused.empty())
                    say_aside(dialog, refused);
                return S_FALSE;  // the dialog stays
            }
            if (w == kShowButton) {
                show_in_explorer(dialog, shown.outcome.output_path);
                return S_FALSE;
            }
            return S_OK;
    }
    return S_OK;
}

// COM is uninitialized only when this thread's initialization succeeded, so the calls stay paired.
void run_last_join_dialog(const LastJoinDialog& shown) {
    // ShellExecute may hand the file to a shell extension that needs COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring title = wide(last_join_title());
    const std::wstring text = wide(last_join_text(shown.outcome, shown.there));
    const std::wstring play = wide(play_item());
    const std::wstring show = wide(show_in_folder_button());
    const TASKDIALOG_BUTTON buttons[] = {{kPlayButton, play.c_str()}, {kShowButton, show.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
    config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszContent = text.c_str();
    config.cButtons = 2;
    config.pButtons = buttons;
    // Play is the default only when it will be enabled.
    config.nDefaultButton = shown.outcome.output_made && shown.there ? kPlayButton : IDCLOSE;
    config.pfCallback = dialog_event;
    // The callback gets a pointer to shown, so shown must outlive TaskDialogIndirect.
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
    // When the task dialog cannot be shown, a plain message box gives the same text without the
    // buttons.
    if (FAILED(TaskDialogIndirect(&config, nullptr, nullptr, nullptr)))
        MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
    if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace

bool output_there(const JoinOutcome& outcome) {
    if (!outcome.output_made) return false;
    const DWORD attributes = GetFileAttributesW(wide(outcome.output_path).c_str());
    // A directory at the output's path does not count as the output.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string play_output(HWND owner, const JoinOutcome& outcome) {
    if (!output_there(outcome)) return output_moved(outcome);
    const std::wstring path = wide(outcome.output_path);
    const std::wstring extension = PathFindExtensionW(path.c_str());
    const std::string type = narrow(extension);
    // The program Windows would start for it: Zarvik, set for .mpg files,
    // would join the output into another instead of playing it.
    wchar_t program[MAX_PATH * 4] = {};
    DWORD length = static_cast<DWORD>(std::size(program));
    if (FAILED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, extension.c_str(), L"open", program,
                                 &length)))
        return no_player_for(outcome, type);
    // Compared by file name only: against this program as started and its two usual names.
    if (same_program_name(program, this_program()) || same_program_name(program, L"zarvik.exe") ||
        same_program_name(program, L"zarvik.com"))
        return zarvik_is_the_player(outcome, type);
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW signals success with a value above 32; anything lower is reported as no
    // player.
    return started > 32 ? std::string() : no_player_for(outcome, type);
}

void show_in_explorer(HWND owner, const std::string& path) {
    // /select opens the folder with the file highlighted, and the quotes keep a path with spaces
    // whole.
    const std::wstring arguments = L"/select,\"" + wide(path) + L"\"";
    ShellExecuteW(owner, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
}

void show_last_join_aside(HWND window, const JoinOutcome& outcome) {
    LastJoinDialog shown{outcome, output_there(outcome), {}};
    GetWindowRect(window, &shown.beside);
    // The lambda owns the copy, so the pointer handed to the dialog stays valid for as long as the
    // detached thread runs it.
    std::thread([shown = std::move(shown)] { run_last_join_dialog(shown); }).detach();
}

}  // namespace zarvik
