#include "front/window/above_until_shown.h"

#include <QEvent>
#include <QWidget>

namespace zarvik {

AboveUntilShown::AboveUntilShown(QWidget& window) : QObject(&window), window_(window) {
    // Not yet shown, the widget takes the flag without being made anew.
    window_.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The native window is watched from the start: it is shown when the window
    // system exposes it, which a widget is not told of.
    window_.winId();
    native_ = window_.windowHandle();
    if (native_ != nullptr) native_->installEventFilter(this);
}

bool AboveUntilShown::eventFilter(QObject* watched, QEvent* event) {
    // Exposed means mapped by the window manager, which has by then placed the
    // window above the others: asked only now to stop, it cannot take the
    // withdrawal for part of the first request.
    if (watched == native_ && event->type() == QEvent::Expose && native_->isExposed()) let_go();
    return false;
}

void AboveUntilShown::let_go() {
    native_->removeEventFilter(this);
    const Qt::WindowFlags flags = window_.windowFlags() & ~Qt::WindowStaysOnTopHint;
    // The native window is told directly: a widget whose flags change is
    // taken down and shown anew, which would raise it again (and, where focus
    // stealing is allowed, take the focus). The widget only notes the change.
    window_.overrideWindowFlags(flags);
    native_->setFlags(flags);
    // Back among the ordinary windows, a window manager that keeps new
    // windows from intruding (openbox) puts it under the active one again:
    // it is raised there once, which is no activation and takes no focus.
    native_->raise();
}

}  // namespace zarvik
