#include "front/win32/drop_window.h"

#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "front/command_line_words.h"
#include "front/drop_window_core.h"
#include "front/join_outcome.h"
#include "front/say.h"
#include "front/win32/last_join.h"
#include "front/window_layout.h"
#include "join/system_error.h"
#include "front/windows/resources.h"
#include "front/windows/shortcut.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // no minimize or maximize box

constexpr UINT_PTR kBadgeTimer = 1;
constexpr UINT_PTR kNoticeTimer = 2;

// The context menu's items.
constexpr UINT kShowInFolderItem = 1;
constexpr UINT kKeepAboveItem = 2;
constexpr UINT kPlayItem = 3;
constexpr UINT kLastJoinItem = 4;

constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kFinishedMessage = WM_APP + 2;

// Logical pixels (96 dots per inch) to the screen's.
int scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }
int scaled(double pixels, UINT dpi) { return static_cast<int>(std::lround(pixels * dpi / 96.0)); }

// Where the next message box goes: under the window (above it where there
// is no room), so that it never hides the target of the next drop. One
// message box is made at a time on its thread, so the hook's state is its own.
thread_local RECT message_beside{};
thread_local HHOOK message_hook = nullptr;
// The message box while it opens above other windows: once it is up, it is
// let go of, and stacks like any other window from then on.
thread_local HWND message_opening = nullptr;

void CALLBACK stop_keeping_above(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    // At the top of the ordinary windows, where it stays until the user
    // brings another (the file manager, say) over it.
    if (message_opening != nullptr && IsWindow(message_opening))
        SetWindowPos(message_opening, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    message_opening = nullptr;
}

LRESULT CALLBACK place_message(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(w);
        // The message box's own loop runs the timer once the box is shown
        // and drawn (a timer comes after the messages that do that).
        message_opening = box;
        SetTimer(nullptr, 0, 0, stop_keeping_above);
        RECT size{};
        GetWindowRect(box, &size);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromRect(&message_beside, MONITOR_DEFAULTTONEAREST), &monitor);
        const int width = size.right - size.left, height = size.bottom - size.top;
        int x = message_beside.left, y = message_beside.bottom + 8;
        if (y + height > monitor.rcWork.bottom) y = message_beside.top - 8 - height;
        if (x + width > monitor.rcWork.right) x = monitor.rcWork.right - width;
        SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        UnhookWindowsHookEx(message_hook);
        message_hook = nullptr;
        return 0;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

// The question asked before closing, once it is made: the join may end while
// it is up, and then it is taken down. One question at a time on the
// window's thread.
thread_local HWND* question_made = nullptr;

LRESULT CALLBACK note_question(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_CREATEWND && question_made != nullptr && *question_made == nullptr) {
        // The message box itself, made before its buttons.
        if (!(reinterpret_cast<CBT_CREATEWNDW*>(l)->lpcs->style & WS_CHILD)) *question_made = reinterpret_cast<HWND>(w);
    }
    return CallNextHookEx(nullptr, code, w, l);
}

// Shows a message beside the window at `beside` and waits for it to be read;
// with `output`, offers to show it in its folder.
void tell_beside(RECT beside, const std::wstring& text, UINT kind, const std::wstring& output) {
    message_beside = beside;
    message_hook = SetWindowsHookExW(WH_CBT, place_message, nullptr, GetCurrentThreadId());
    const UINT buttons = output.empty() ? MB_OK : MB_YESNO;
    const std::wstring shown = output.empty() ? text : text + L"\n\n" + wide(show_in_folder_question());
    // Above other windows as it opens: the file manager the files came from
    // is still the active window, and the message must not open under it.
    // Kept above for good, it would cover the file manager once the user went
    // back to it: it is let go of once up (place_message).
    const int answer =
        MessageBoxW(nullptr, shown.c_str(), wide(kWindowTitle).c_str(), buttons | kind | MB_SETFOREGROUND | MB_TOPMOST);
    if (answer == IDYES) {
        const std::wstring arguments = L"/select,\"" + output + L"\"";
        ShellExecuteW(nullptr, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
    }
}

// Shows a message beside `window` without holding the window up: it goes on
// taking drops while the message is read.
void show_aside(HWND window, std::wstring text, UINT kind, std::wstring output) {
    RECT beside{};
    GetWindowRect(window, &beside);
    std::thread([beside, text = std::move(text), kind, output = std::move(output)] {
        tell_beside(beside, text, kind, output);
    }).detach();
}

class DropWindow;

// The window's side of OLE drag and drop: files only, one drop at a time.
class DropTarget final : public IDropTarget {
public:
    explicit DropTarget(DropWindow& window) : window_(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives as long as the window

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override;

private:
    DropWindow& window_;
    std::atomic<ULONG> references_{1};
    bool carries_files_ = false;
};

// The paths of the files a drag carries, in its own order. A drag of a web
// link can arrive through wine as a file list of one empty path: a path must
// name something to count.
std::vector<std::string> dropped_paths(IDataObject* data) {
    std::vector<std::string> paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data == nullptr || data->GetData(&format, &medium) != S_OK) return paths;
    if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
            DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
            if (!path.empty()) paths.push_back(narrow(path));
        }
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return paths;
}

class DropWindow {
public:
    // The worker's news is posted, never sent: the window may be waiting for
    // the worker's thread (closing), and must not be waited for in turn.
    explicit DropWindow(Form1& form)
        : target_(*this),
          core_(form, JoinWorker::Messages{[this] { PostMessageW(window_, kProgressMessage, 0, 0); },
                                           [this] { PostMessageW(window_, kFinishedMessage, 0, 0); }}) {}

    // With `paths` or `not_joined` ("ITEM: reason", left out before the
    // join), joins the paths at once and closes once the outcome is shown.
    int run(std::vector<std::string> paths = {}, std::vector<std::string> not_joined = {});
    bool joining() const { return core_.joining(); }
    void say_a_join_runs() { set_tip(busy_tip()); }
    // A drop's files go to be joined, on the worker's thread; its items
    // left out before the join are named in its outcome.
    void join_drop(std::vector<std::string> paths, std::vector<std::string> not_joined);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void create();
    void resize_for(UINT dpi, const RECT* suggested);
    void paint();
    void paint_badge(HDC dc) const;
    void finished();
    void tell(const JoinOutcome& outcome);
    bool close_asked();
    void show_output() const;
    void play() const;
    void show_last_join() const;
    void double_clicked() const;
    void paste();
    void key_down(WPARAM key);
    void show_context_menu(POINT at);
    void keep_above(bool above);
    void set_tip(const std::string& text);
    // The notice beside the window, shown by itself for a while: news that
    // needs no message box, but that the user must see without hovering.
    void show_notice(const std::string& text);
    void hide_notice();
    // The title and the taskbar button: how much is done while a join runs.
    void show_joining(bool joining);
    void load_art();

    DropTarget target_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    std::wstring tip_;
    HWND notice_ = nullptr;  // a tooltip that shows where it is put, not where the pointer is
    std::wstring notice_text_;
    bool notice_shown_ = false;
    UINT dpi_ = 96;
    HICON picture_ = nullptr;
    HICON big_icon_ = nullptr;
    HICON small_icon_ = nullptr;
    ITaskbarList3* taskbar_ = nullptr;  // the taskbar button's progress, where there is a taskbar

    int permille_ = 0;              // of the running join, drawn as the progress bar
    bool badge_shown_ = false;      // for a moment after a join: how it went, on the picture
    bool asking_ = false;           // the question before closing is up
    bool kept_above_ = false;       // above other windows, as the user chose
    bool close_when_told_ = false;  // a join of the command line's: the window is only its display
    HWND question_ = nullptr;       // the question before closing, while it is up
    bool telling_ = false;          // its outcome's message is up: the window waits for it
    int exit_status_ = 0;
    // Last, so that a join still running ends before what its messages use.
    DropWindowCore core_;
};

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    carries_files_ = !dropped_paths(data).empty();
    return DragOver(0, POINTL{}, effect);
}

HRESULT DropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    // A join may have started since the drag came in.
    const bool takes = carries_files_ && !window_.joining();
    if (carries_files_ && !takes) window_.say_a_join_runs();
    *effect = takes ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    if (!carries_files_ || window_.joining()) return S_OK;
    FollowedShortcuts dropped = with_shortcuts_followed(dropped_paths(data));
    if (dropped.paths.empty() && dropped.not_joined.empty()) return S_OK;
    *effect = DROPEFFECT_COPY;
    window_.join_drop(std::move(dropped.paths), std::move(dropped.not_joined));
    return S_OK;
}

void DropWindow::join_drop(std::vector<std::string> paths, std::vector<std::string> not_joined) {
    if (paths.empty()) {
        if (const JoinOutcome* outcome = core_.nothing_to_join(not_joined)) tell(*outcome);
        return;
    }
    if (!core_.drop(std::move(paths), std::move(not_joined))) return;
    show_joining(true);
    badge_shown_ = false;
    permille_ = 0;
    set_tip(core_.tip());
    InvalidateRect(window_, nullptr, TRUE);
}

void DropWindow::show_joining(bool joining) {
    SetWindowTextW(window_, wide(core_.title()).c_str());
    if (taskbar_ != nullptr) taskbar_->SetProgressState(window_, joining ? TBPF_NORMAL : TBPF_NOPROGRESS);
}

void DropWindow::finished() {
    const JoinOutcome* outcome = core_.join_finished();
    if (outcome == nullptr) return;  // already taken by closing
    show_joining(false);
    tell(*outcome);
}

void DropWindow::tell(const JoinOutcome& done) {
    const JoinOutcome* outcome = &done;
    // A question about stopping the join no longer means anything.
    if (asking_ && question_ != nullptr) EndDialog(question_, IDNO);
    set_tip(core_.tip());
    badge_shown_ = true;
    SetTimer(window_, kBadgeTimer, layout::kBadgeMilliseconds, nullptr);
    // An older drop's notice is stale.
    hide_notice();
    if (!outcome->notice.empty()) show_notice(outcome->notice);
    InvalidateRect(window_, nullptr, TRUE);
    // The wait cursor goes at once, not at the next move of the mouse.
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);
    if (close_when_told_) {
        exit_status_ = outcome->failed ? 1 : 0;
        // The badge has its moment; what needs telling is read before the
        // window goes.
        if (outcome->needs_telling()) {
            RECT beside{};
            GetWindowRect(window_, &beside);
            UpdateWindow(window_);
            telling_ = true;
            tell_beside(beside, wide(dialog_text(*outcome)), outcome->failed ? MB_ICONWARNING : MB_ICONINFORMATION,
                        outcome->output_made ? wide(outcome->output_path) : std::wstring());
            DestroyWindow(window_);
        }
        return;
    }
    if (outcome->needs_telling())
        show_aside(window_, wide(dialog_text(*outcome)), outcome->failed ? MB_ICONWARNING : MB_ICONINFORMATION,
                   outcome->output_made ? wide(outcome->output_path) : std::wstring());
}

bool DropWindow::close_asked() {
    return core_.may_close([this] {
        asking_ = true;
        question_ = nullptr;
        question_made = &question_;
        const HHOOK hook = SetWindowsHookExW(WH_CBT, note_question, nullptr, GetCurrentThreadId());
        const bool yes = MessageBoxW(window_, wide(abandon_question()).c_str(), wide(kWindowTitle).c_str(),
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        if (hook != nullptr) UnhookWindowsHookEx(hook);
        question_made = nullptr;
        question_ = nullptr;
        asking_ = false;
        return yes;
    });
}

void DropWindow::show_output() const {
    if (!core_.output_to_show()) return;
    const std::wstring arguments = L"/select,\"" + wide(core_.last()->output_path) + L"\"";
    ShellExecuteW(window_, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
}

void DropWindow::play() const {
    if (core_.last() == nullptr) return;
    if (const std::string refused = play_output(window_, *core_.last()); !refused.empty()) {
        say(refused);
        show_aside(window_, wide(refused), MB_ICONINFORMATION, std::wstring());
    }
}

void DropWindow::show_last_join() const {
    if (core_.last() != nullptr) show_last_join_aside(window_, *core_.last());
}

void DropWindow::double_clicked() const {
    // Gone from its place, the output cannot be shown: what became of the
    // join is said instead, that first.
    if (core_.last() != nullptr && output_there(*core_.last()))
        show_output();
    else
        show_last_join();
}

// Opens the clipboard, waiting a moment while another program has it open:
// clipboard managers and history open it right after every change, just when
// a user who has copied files presses Ctrl+V.
bool open_clipboard(HWND window) {
    constexpr int kTries = 50;
    constexpr DWORD kPauseMilliseconds = 20;
    for (int i = 0; i < kTries; ++i) {
        if (OpenClipboard(window)) return true;
        Sleep(kPauseMilliseconds);
    }
    return false;
}

// The clipboard's files, as Explorer's "Copy" puts them (a file drop), or
// text of paths one a line; empty when it holds anything else, nothing when
// another program kept the clipboard open.
std::optional<std::vector<std::string>> clipboard_paths(HWND window) {
    std::vector<std::string> paths;
    if (!open_clipboard(window)) return std::nullopt;
    if (HANDLE files = GetClipboardData(CF_HDROP)) {
        if (auto drop = static_cast<HDROP>(GlobalLock(files))) {
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
                DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
                if (!path.empty()) paths.push_back(narrow(path));
            }
            GlobalUnlock(files);
        }
    } else if (HANDLE text = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* words = static_cast<const wchar_t*>(GlobalLock(text))) {
            std::wstring_view rest(words);
            while (!rest.empty()) {
                const std::size_t end = std::min(rest.find(L'\n'), rest.size());
                std::wstring_view line = rest.substr(0, end);
                rest.remove_prefix(std::min(end + 1, rest.size()));
                if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
                if (line.empty()) continue;
                // A full path: "C:\..." or "\\server\...". Anything else is words.
                const bool full = (line.size() > 2 && line[1] == L':' && (line[2] == L'\\' || line[2] == L'/')) ||
                                  (line.size() > 2 && line[0] == L'\\' && line[1] == L'\\');
                if (!full) {
                    paths.clear();
                    break;
                }
                paths.push_back(narrow(line));
            }
            GlobalUnlock(text);
        }
    }
    CloseClipboard();
    return paths;
}

void DropWindow::paste() {
    if (joining()) {
        say_a_join_runs();
        return;
    }
    std::optional<std::vector<std::string>> copied = clipboard_paths(window_);
    if (!copied) {
        say(clipboard_in_use());
        show_aside(window_, wide(clipboard_in_use()), MB_ICONINFORMATION, std::wstring());
        return;
    }
    FollowedShortcuts pasted = with_shortcuts_followed(std::move(*copied));
    if (pasted.paths.empty() && pasted.not_joined.empty()) {
        say(nothing_to_paste());
        show_aside(window_, wide(nothing_to_paste()), MB_ICONINFORMATION, std::wstring());
        return;
    }
    join_drop(std::move(pasted.paths), std::move(pasted.not_joined));
}

void DropWindow::key_down(WPARAM key) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (key == VK_RETURN) double_clicked();
    if (key == 'V' && control) paste();
    if (key == VK_ESCAPE && tooltip_ != nullptr) SendMessageW(tooltip_, TTM_POP, 0, 0);
}

void DropWindow::keep_above(bool above) {
    if (SetWindowPos(window_, above ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE))
        kept_above_ = above;
}

void DropWindow::show_context_menu(POINT at) {
    if (at.x == -1 && at.y == -1) {  // from the keyboard: at the window's corner
        at = POINT{0, 0};
        ClientToScreen(window_, &at);
    }
    HMENU menu = CreatePopupMenu();
    const bool there = core_.last() != nullptr && output_there(*core_.last());
    AppendMenuW(menu, MF_STRING | (there ? MF_ENABLED : MF_GRAYED), kShowInFolderItem,
                wide(show_in_folder_item(core_.last())).c_str());
    AppendMenuW(menu, MF_STRING | (there ? MF_ENABLED : MF_GRAYED), kPlayItem, wide(play_item()).c_str());
    AppendMenuW(menu, MF_STRING | (core_.last() != nullptr ? MF_ENABLED : MF_GRAYED), kLastJoinItem,
                wide(last_join_item()).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (kept_above_ ? MF_CHECKED : MF_UNCHECKED), kKeepAboveItem,
                wide(keep_above_item()).c_str());
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
    DestroyMenu(menu);
    if (chosen == kShowInFolderItem) show_output();
    if (chosen == kPlayItem) play();
    if (chosen == kLastJoinItem) show_last_join();
    if (chosen == kKeepAboveItem)
        keep_above(!kept_above_);
}

void DropWindow::set_tip(const std::string& words) {
    const std::wstring text = wide(words);
    if (tooltip_ == nullptr || text == tip_) return;
    tip_ = text;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.lpszText = tip_.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void DropWindow::load_art() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    const int picture = scaled(layout::kPictureSize, dpi_);
    if (picture_) DestroyIcon(picture_);
    picture_ = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(ZARVIK_PICTURE), IMAGE_ICON, picture, picture, LR_DEFAULTCOLOR));
    if (!big_icon_) {
        big_icon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(ZARVIK_ICON), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        small_icon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(ZARVIK_ICON), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
}

void DropWindow::resize_for(UINT dpi, const RECT* suggested) {
    dpi_ = dpi;
    load_art();
    RECT frame{0, 0, scaled(layout::kWidth, dpi), scaled(layout::kHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    const int x = suggested ? suggested->left : 0;
    const int y = suggested ? suggested->top : 0;
    SetWindowPos(window_, nullptr, x, y, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (suggested ? 0 : SWP_NOMOVE));
    InvalidateRect(window_, nullptr, TRUE);
}

void DropWindow::paint_badge(HDC dc) const {
    const OutcomeMark mark = core_.last()->mark();
    const auto at = [this](double pixels) { return scaled(pixels, dpi_); };
    const auto point = [&](layout::Point p) { return POINT{at(p.x), at(p.y)}; };
    const layout::Colour colour = mark == OutcomeMark::Done       ? layout::kBadgeGood
                                  : mark == OutcomeMark::Replaced ? layout::kBadgeReplaced
                                                                  : layout::kBadgeWarning;
    HPEN rim = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN white = CreatePen(PS_SOLID, std::max(1, at(layout::kBadgeStroke)), RGB(255, 255, 255));
    HBRUSH fill = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
    const HGDIOBJ old_pen = SelectObject(dc, rim);
    const HGDIOBJ old_brush = SelectObject(dc, fill);
    Ellipse(dc, at(layout::kBadgeLeft), at(layout::kBadgeTop), at(layout::kBadgeLeft + layout::kBadgeSize),
            at(layout::kBadgeTop + layout::kBadgeSize));
    SelectObject(dc, white);
    if (mark == OutcomeMark::Done) {
        POINT tick[std::size(layout::kTick)];
        for (std::size_t i = 0; i < std::size(tick); ++i) tick[i] = point(layout::kTick[i]);
        Polyline(dc, tick, static_cast<int>(std::size(tick)));
    } else if (mark == OutcomeMark::Replaced) {
        const POINT dot = point(layout::kInfoDot);
        const POINT top = point(layout::kInfoTop), bottom = point(layout::kInfoBottom);
        MoveToEx(dc, dot.x, dot.y, nullptr);
        LineTo(dc, dot.x, dot.y + 1);
        MoveToEx(dc, top.x, top.y, nullptr);
        LineTo(dc, bottom.x, bottom.y);
    } else {
        const POINT top = point(layout::kExclamationTop), bottom = point(layout::kExclamationBottom);
        const POINT dot = point(layout::kExclamationDot);
        MoveToEx(dc, top.x, top.y, nullptr);
        LineTo(dc, bottom.x, bottom.y);
        MoveToEx(dc, dot.x, dot.y, nullptr);
        LineTo(dc, dot.x, dot.y + 1);
    }
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(rim);
    DeleteObject(white);
    DeleteObject(fill);
}

void DropWindow::paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    if (picture_) DrawIconEx(dc, 0, 0, picture_, 0, 0, 0, nullptr, DI_NORMAL);
    if (joining()) {
        RECT client{};
        GetClientRect(window_, &client);
        RECT bar = client;
        bar.top = client.bottom - scaled(layout::kProgressBarHeight, dpi_);
        bar.right = client.left + layout::progress_bar_width(client.right - client.left, permille_);
        FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else if (badge_shown_ && core_.last() != nullptr) {
        paint_badge(dc);
    }
    EndPaint(window_, &paint);
}

LRESULT DropWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_GETMINMAXINFO: {
            // Without this the system widens a window this small to its own
            // smallest size; the window keeps exactly its client area.
            RECT frame{0, 0, scaled(layout::kWidth, dpi_), scaled(layout::kHeight, dpi_)};
            AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi_);
            auto* limits = reinterpret_cast<MINMAXINFO*>(l);
            limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            limits->ptMaxTrackSize = limits->ptMinTrackSize;
            return 0;
        }
        case WM_DPICHANGED: resize_for(HIWORD(w), reinterpret_cast<const RECT*>(l)); return 0;
        case WM_PAINT: paint(); return 0;
        case WM_SETCURSOR:
            if (joining() && LOWORD(l) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_LBUTTONDBLCLK: double_clicked(); return 0;
        // The menu key and Shift+F10 come as WM_CONTEXTMENU from the system.
        case WM_KEYDOWN: key_down(w); return 0;
        case WM_CONTEXTMENU: show_context_menu(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}); return 0;
        case WM_TIMER:
            if (w == kBadgeTimer) {
                KillTimer(window_, kBadgeTimer);
                badge_shown_ = false;
                InvalidateRect(window_, nullptr, TRUE);
            } else if (w == kNoticeTimer) {
                hide_notice();
            }
            // A join of the command line's: the window goes once all it
            // shows of the outcome has had its time.
            if (close_when_told_ && !telling_ && !badge_shown_ && !notice_shown_) DestroyWindow(window_);
            return 0;
        case kProgressMessage:
            permille_ = core_.join_worker().take_progress();
            InvalidateRect(window_, nullptr, FALSE);
            if (taskbar_ != nullptr) taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(permille_), 1000);
            if (core_.progress_words_due()) {
                SetWindowTextW(window_, wide(core_.title()).c_str());
                set_tip(core_.tip());
            }
            return 0;
        case kFinishedMessage:
            if (joining()) finished();
            return 0;
        case WM_CLOSE:
            if (close_asked()) {
                // A join of the command line's stopped: it did not all join.
                if (close_when_told_ && core_.last() != nullptr && core_.last()->failed) exit_status_ = 1;
                DestroyWindow(window_);
            }
            return 0;
        case WM_DESTROY:
            if (tooltip_ != nullptr) DestroyWindow(tooltip_);
            tooltip_ = nullptr;
            if (notice_ != nullptr) DestroyWindow(notice_);
            notice_ = nullptr;
            RevokeDragDrop(window_);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window_, message, w, l);
}

LRESULT CALLBACK DropWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<DropWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<DropWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

void DropWindow::create() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    load_art();
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_DBLCLKS;
    type.lpfnWndProc = procedure;
    type.hInstance = module;
    type.hIcon = big_icon_;
    type.hIconSm = small_icon_;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = L"Zarvik";
    RegisterClassExW(&type);
    // Made at the default size first: its screen, and so its scale, is
    // known only once it exists.
    CreateWindowExW(0, L"Zarvik", wide(kWindowTitle).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr,
                    nullptr, module, this);
    if (window_ == nullptr) return;
    resize_for(GetDpiForWindow(window_), nullptr);

    // The tooltip is owned by no window: wine puts a window that is made
    // topmost just below the popups it owns and takes its place in the order
    // from theirs, so that with its tooltip owned the window never became
    // topmost (whatever the tooltip's own style) and "Keep Above Other
    // Windows" had no effect. A tooltip shows above other windows by itself;
    // it goes with the window (WM_DESTROY).
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module, nullptr);
    tip_ = wide(core_.tip());
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.lpszText = tip_.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);

    // The notice: owned by no window either, for the same reason.
    notice_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module,
                              nullptr);
    TOOLINFOW notice{};
    notice.cbSize = sizeof notice;
    notice.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    notice.hwnd = window_;
    notice.uId = kNoticeTimer;
    notice.lpszText = notice_text_.data();
    SendMessageW(notice_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&notice));
    SendMessageW(notice_, TTM_SETMAXTIPWIDTH, 0, scaled(420, dpi_));
}

void DropWindow::show_notice(const std::string& text) {
    if (notice_ == nullptr) return;
    notice_text_ = wide(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = kNoticeTimer;
    tool.lpszText = notice_text_.data();
    SendMessageW(notice_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // Its words are its window's text too: for screen readers, and for
    // whatever looks at the desktop's windows by their names.
    SetWindowTextW(notice_, notice_text_.c_str());
    // Under the window, where the outcome's message boxes go too.
    RECT frame{};
    GetWindowRect(window_, &frame);
    SendMessageW(notice_, TTM_TRACKPOSITION, 0, MAKELPARAM(frame.left, frame.bottom + scaled(8, dpi_)));
    SendMessageW(notice_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    notice_shown_ = true;
    SetTimer(window_, kNoticeTimer, layout::kNoticeMilliseconds, nullptr);
}

void DropWindow::hide_notice() {
    if (!notice_shown_) return;
    KillTimer(window_, kNoticeTimer);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = kNoticeTimer;
    SendMessageW(notice_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    notice_shown_ = false;
}

int DropWindow::run(std::vector<std::string> paths, std::vector<std::string> not_joined) {
    if (FAILED(OleInitialize(nullptr))) {
        say(drag_and_drop_unavailable());
        return 1;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    create();
    if (window_ == nullptr) {
        say(window_not_made(system_error_text(static_cast<int>(GetLastError()))));
        OleUninitialize();
        return 1;
    }
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbar_))) &&
        FAILED(taskbar_->HrInit())) {
        taskbar_->Release();
        taskbar_ = nullptr;
    }
    // A window that shows a join of the command line's takes no drops.
    const bool told = !paths.empty() || !not_joined.empty();
    if (!told) RegisterDragDrop(window_, &target_);
    ShowWindow(window_, SW_SHOWNORMAL);
    if (told) {
        close_when_told_ = true;
        join_drop(std::move(paths), std::move(not_joined));
        if (!joining() && core_.last() == nullptr) {
            say(join_not_started());
            DestroyWindow(window_);
            exit_status_ = 1;
        }
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (taskbar_ != nullptr) taskbar_->Release();
    taskbar_ = nullptr;
    OleUninitialize();
    return exit_status_;
}

}  // namespace

int run_drop_window(Form1& form) {
    DropWindow window(form);
    return window.run();
}

int run_drop_window_joining(Form1& form, std::vector<std::string> paths, std::vector<std::string> not_joined) {
    DropWindow window(form);
    return window.run(std::move(paths), std::move(not_joined));
}

}  // namespace zarvik
