#include "front/window/normal_state_keeper.h"

#include <qpa/qplatformnativeinterface.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include "xdg-shell-client-protocol.h"

namespace zarvik {

namespace {

constexpr Qt::WindowStates kSizedByScreen = Qt::WindowMaximized | Qt::WindowFullScreen;

// Qt sends a state request only where it differs from the state the compositor
// last configured. When Qt's title bar has just asked for maximized, the
// compositor has configured nothing yet, so Qt would send no request to undo
// it; the compositor is told here instead, right behind the request it undoes.
void tell_wayland_compositor_to_leave(QWindow& native, Qt::WindowStates states) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    QPlatformNativeInterface* platform = QGuiApplication::platformNativeInterface();
    if (platform == nullptr) return;
    auto* toplevel = static_cast<xdg_toplevel*>(platform->nativeResourceForWindow("xdg_toplevel", &native));
    if (toplevel == nullptr) return;  // another shell protocol: Qt's own request is all there is
    if (states & Qt::WindowMaximized) xdg_toplevel_unset_maximized(toplevel);
    if (states & Qt::WindowFullScreen) xdg_toplevel_unset_fullscreen(toplevel);
}

}  // namespace

NormalStateKeeper::NormalStateKeeper(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
    watch_native_window();
}

bool NormalStateKeeper::eventFilter(QObject*, QEvent* event) {
    // The native window is made when the widget is first shown, and made anew
    // when the widget's kind of window changes.
    if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) watch_native_window();
    return false;
}

void NormalStateKeeper::watch_native_window() {
    QWindow* native = window_.windowHandle();
    if (native == native_) return;
    disconnect(state_changes_);
    native_ = native;
    // Direct, so that the undoing goes out with the request it undoes, and
    // before the window draws a frame in the new state.
    if (native_ != nullptr)
        state_changes_ =
            connect(native_, &QWindow::windowStateChanged, this, &NormalStateKeeper::keep_normal, Qt::DirectConnection);
}

void NormalStateKeeper::keep_normal() {
    const Qt::WindowStates states = native_->windowStates();
    if (!(states & kSizedByScreen)) return;
    tell_wayland_compositor_to_leave(*native_, states & kSizedByScreen);
    native_->setWindowStates(states & ~kSizedByScreen);
}

}  // namespace zarvik
