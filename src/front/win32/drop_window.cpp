#include "front/win32/drop_window.h"

#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "front/form1.h"
#include "front/win32/join_outcome.h"
#include "front/win32/resources.h"
#include "front/win32/shortcut.h"
#include "join/windows/wide_path.h"

namespace zarvik {
namespace {

// The client area at 96 dots per inch; it grows with the screen's scale.
constexpr int kWidth = 91;
constexpr int kHeight = 35;
constexpr int kPictureSize = 32;
constexpr int kProgressBarHeight = 3;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // no minimize or maximize box

constexpr UINT kMarkMilliseconds = 4000;
constexpr UINT_PTR kMarkTimer = 1;

constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kFinishedMessage = WM_APP + 2;

const wchar_t* const kIdleTip = L"Drop video clips here to join them";
const wchar_t* const kBusyTip = L"A join is running: drop more clips when it is done";

int scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

// Where the next message box goes: under the window (above it where there
// is no room), so that it never hides the target of the next drop. One
// message box is made at a time on its thread, so the hook's state is its own.
thread_local RECT message_beside{};
thread_local HHOOK message_hook = nullptr;

LRESULT CALLBACK place_message(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(w);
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

// Shows a message beside `window` without holding the window up: it goes on
// taking drops while the message is read.
void show_aside(HWND window, std::wstring text, UINT kind, std::wstring output) {
    RECT beside{};
    GetWindowRect(window, &beside);
    std::thread([beside, text = std::move(text), kind, output = std::move(output)] {
        message_beside = beside;
        message_hook = SetWindowsHookExW(WH_CBT, place_message, nullptr, GetCurrentThreadId());
        const UINT buttons = output.empty() ? MB_OK : MB_YESNO;
        const std::wstring shown = output.empty() ? text : text + L"\n\nShow the output in its folder?";
        const int answer = MessageBoxW(nullptr, shown.c_str(), L"Zarvik", buttons | kind | MB_SETFOREGROUND);
        if (answer == IDYES) {
            const std::wstring arguments = L"/select,\"" + output + L"\"";
            ShellExecuteW(nullptr, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
        }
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
    explicit DropWindow(Form1& form) : form_(form), target_(*this) {}

    int run();
    bool joining() const { return worker_.joinable(); }
    void say_a_join_runs() { set_tip(kBusyTip); }
    // A drop's files go to Form1 to be joined, on a thread of their own.
    void Form_OLEDragDrop(std::vector<std::string> Data);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void create();
    void resize_for(UINT dpi, const RECT* suggested);
    void paint();
    void paint_mark(HDC dc) const;
    void finished();
    bool close_asked();
    void set_tip(const std::wstring& text);
    void load_art();

    Form1& form_;
    DropTarget target_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    std::wstring tip_;
    UINT dpi_ = 96;
    HICON picture_ = nullptr;
    HICON big_icon_ = nullptr;
    HICON small_icon_ = nullptr;

    std::thread worker_;
    JoinReport report_;  // written by the worker, read once it has ended
    std::atomic<bool> abandon_{false};
    std::atomic<int> permille_{0};
    std::atomic<bool> progress_queued_{false};
    std::string last_output_;  // the last output made, for "show in folder"
    bool mark_shown_ = false;  // for a moment after a join: how it went, on the picture
    bool mark_good_ = false;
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
    std::vector<std::string> paths = with_shortcuts_followed(dropped_paths(data));
    if (paths.empty()) return S_OK;
    *effect = DROPEFFECT_COPY;
    window_.Form_OLEDragDrop(std::move(paths));
    return S_OK;
}

void DropWindow::Form_OLEDragDrop(std::vector<std::string> Data) {
    mark_shown_ = false;
    abandon_ = false;
    permille_ = 0;
    set_tip(kBusyTip);
    InvalidateRect(window_, nullptr, TRUE);
    worker_ = std::thread([this, paths = std::move(Data)] {
        report_ = form_.Form_OLEDragDrop(paths, [this](const JoinProgress& progress) {
            const double done = progress.input_size == 0 ? 1.0
                                                         : static_cast<double>(progress.input_copied) /
                                                               static_cast<double>(progress.input_size);
            permille_ = static_cast<int>(1000 * (progress.input_index + done) / progress.input_count);
            // One progress message queued at a time: a fast join cannot flood the window.
            if (!progress_queued_.exchange(true)) PostMessageW(window_, kProgressMessage, 0, 0);
            return !abandon_.load();
        });
        PostMessageW(window_, kFinishedMessage, 0, 0);
    });
}

void DropWindow::finished() {
    worker_.join();
    report_failures(report_, stderr);
    const JoinOutcome outcome = outcome_of(report_);
    if (outcome.output_made) last_output_ = report_.output_path;
    set_tip(wide(outcome.summary));
    mark_shown_ = true;
    mark_good_ = outcome.details.empty();
    SetTimer(window_, kMarkTimer, kMarkMilliseconds, nullptr);
    InvalidateRect(window_, nullptr, TRUE);
    // The wait cursor goes at once, not at the next move of the mouse.
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);
    if (!outcome.details.empty())
        show_aside(window_, wide(outcome.details), outcome.failed ? MB_ICONWARNING : MB_ICONINFORMATION,
                   outcome.output_made ? wide(report_.output_path) : std::wstring());
}

bool DropWindow::close_asked() {
    if (!joining()) return true;
    const int answer = MessageBoxW(window_,
                                   L"A join is running. Stop it and close?\n\nIts output will not be made; an earlier "
                                   L"output of the same minute stays as it is.",
                                   L"Zarvik", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return false;
    if (joining()) {
        abandon_ = true;
        worker_.join();
        report_failures(report_, stderr);
    }
    return true;
}

void DropWindow::set_tip(const std::wstring& text) {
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
    const int picture = scaled(kPictureSize, dpi_);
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
    RECT frame{0, 0, scaled(kWidth, dpi), scaled(kHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    const int x = suggested ? suggested->left : 0;
    const int y = suggested ? suggested->top : 0;
    SetWindowPos(window_, nullptr, x, y, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (suggested ? 0 : SWP_NOMOVE));
    InvalidateRect(window_, nullptr, TRUE);
}

void DropWindow::paint_mark(HDC dc) const {
    // A badge on the picture's lower right corner: a tick when the output was
    // made from everything, an exclamation mark otherwise.
    const auto at = [this](int pixels) { return scaled(pixels, dpi_); };
    HPEN rim = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN white = CreatePen(PS_SOLID, std::max(1, at(2)), RGB(255, 255, 255));
    HBRUSH fill = CreateSolidBrush(mark_good_ ? RGB(0x2e, 0x9e, 0x44) : RGB(0xd9, 0x6c, 0x00));
    const HGDIOBJ old_pen = SelectObject(dc, rim);
    const HGDIOBJ old_brush = SelectObject(dc, fill);
    Ellipse(dc, at(19), at(19), at(32), at(32));
    SelectObject(dc, white);
    if (mark_good_) {
        const POINT tick[] = {{at(22), at(25)}, {at(25), at(28)}, {at(29), at(23)}};
        Polyline(dc, tick, 3);
    } else {
        MoveToEx(dc, at(25), at(22), nullptr);
        LineTo(dc, at(25), at(27));
        MoveToEx(dc, at(25), at(29), nullptr);
        LineTo(dc, at(25), at(30));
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
        bar.top = client.bottom - scaled(kProgressBarHeight, dpi_);
        bar.right = client.left + MulDiv(client.right - client.left, permille_.load(), 1000);
        FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else if (mark_shown_) {
        paint_mark(dc);
    }
    EndPaint(window_, &paint);
}

LRESULT DropWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_GETMINMAXINFO: {
            // Without this the system widens a window this small to its own
            // smallest size; the window keeps exactly its client area.
            RECT frame{0, 0, scaled(kWidth, dpi_), scaled(kHeight, dpi_)};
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
        case WM_LBUTTONDBLCLK:
            if (!last_output_.empty()) {
                const std::wstring arguments = L"/select,\"" + wide(last_output_) + L"\"";
                ShellExecuteW(window_, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
            }
            return 0;
        case WM_TIMER:
            if (w == kMarkTimer) {
                KillTimer(window_, kMarkTimer);
                mark_shown_ = false;
                InvalidateRect(window_, nullptr, TRUE);
            }
            return 0;
        case kProgressMessage:
            progress_queued_ = false;
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case kFinishedMessage:
            if (joining()) finished();
            return 0;
        case WM_CLOSE:
            if (close_asked()) DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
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
    CreateWindowExW(0, L"Zarvik", L"Zarvik", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, module,
                    this);
    if (window_ == nullptr) return;
    resize_for(GetDpiForWindow(window_), nullptr);

    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, module, nullptr);
    tip_ = kIdleTip;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.lpszText = tip_.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
}

int DropWindow::run() {
    if (FAILED(OleInitialize(nullptr))) {
        std::fputs("zarvik: drag and drop is not available\n", stderr);
        return 1;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    create();
    if (window_ == nullptr) {
        std::fprintf(stderr, "zarvik: cannot make the window: error %lu\n", GetLastError());
        OleUninitialize();
        return 1;
    }
    RegisterDragDrop(window_, &target_);
    ShowWindow(window_, SW_SHOWNORMAL);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    OleUninitialize();
    return 0;
}

}  // namespace

int run_drop_window(Form1& form) {
    DropWindow window(form);
    return window.run();
}

}  // namespace zarvik
