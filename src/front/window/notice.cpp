#include "front/window/notice.h"

#include <QToolTip>

namespace zarvik {

Notice::Notice(const QString& words, QWidget& window) : QLabel(&window, Qt::ToolTip) {
    setObjectName(QStringLiteral("zarvik-notice"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Drawn as the desktop draws a tooltip, which is what it stands beside.
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(6);
    setTextFormat(Qt::PlainText);  // file names are not markup
    setWordWrap(true);
    setMaximumWidth(420);
    setText(words);
    // Its words are its name too: for screen readers, and for whatever looks
    // at the desktop's windows by their names.
    setWindowTitle(words);
    setAccessibleName(words);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::close);
}

void Notice::show_for(int milliseconds) {
    adjustSize();
    show();
    timer_.start(milliseconds);
}

void Notice::mousePressEvent(QMouseEvent*) { close(); }

}  // namespace zarvik
