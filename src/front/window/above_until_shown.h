// Brings a window that opens while another program is active (the file
// manager a drop came from keeps the focus) above that program's windows, and
// then lets it stack like any other window.
//
// A window manager that prevents focus stealing opens such a window under the
// active one, where nobody sees it. Asked to keep it above, it opens it on
// top; kept above for good, it would then cover the file manager whenever the
// user goes back to it. So the window is asked above only until the window
// system has shown it: then the request is withdrawn and the window raised
// once to the top of the ordinary windows, where it stays until the user
// raises another.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class QWidget;

namespace zarvik {

class AboveUntilShown : public QObject {
public:
    // `window` is a top-level widget not yet shown; the helper lives as its
    // child.
    explicit AboveUntilShown(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void let_go();

    QWidget& window_;
    QPointer<QWindow> native_;
};

}  // namespace zarvik
