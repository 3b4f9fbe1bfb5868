// Keeps a fixed-size top-level window in the normal state: never maximized,
// never full screen.
//
// Such a window can still be asked into those states: Qt's own title bar,
// drawn on Wayland compositors that leave decorations to the client, has a
// maximize button whatever buttons the window asks for, and a compositor may
// maximize or fullscreen any window. Qt would then take on the state while
// keeping the fixed size, and on Wayland a maximized window must be exactly the
// size the compositor gives it: its next frame is a protocol error, which ends
// the program.
//
// So whenever the window's state turns maximized or full screen, the keeper
// takes it back at once. When the request came from this side (Qt's title
// bar), the compositor is told in the same breath, before it has answered, so
// it never configures the window maximized; when the compositor put the window
// there itself, it is asked to take it back out.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class QWidget;

namespace zarvik {

class NormalStateKeeper : public QObject {
public:
    // `window` is a top-level widget; the keeper lives as its child.
    explicit NormalStateKeeper(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch_native_window();
    void keep_normal();

    QWidget& window_;
    QPointer<QWindow> native_;  // the window system's side of window_, once it has one
    QMetaObject::Connection state_changes_;
};

}  // namespace zarvik
