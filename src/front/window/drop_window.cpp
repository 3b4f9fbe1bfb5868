#include "front/window/drop_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QPainter>

#include <cmath>
#include <cstdio>

#include "front/form1.h"
#include "front/window/dropped_paths.h"

namespace zarvik {

DropWindow::DropWindow(Form1& form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      worker_(form),
      picture_(QStringLiteral(":/zarvik/picture.png")) {
    setWindowTitle(QStringLiteral("Zarvik"));
    setWindowIcon(QIcon(QStringLiteral(":/zarvik/icon.png")));
    setFixedSize(kWidth, kHeight);
    setAcceptDrops(true);
    connect(&worker_, &JoinWorker::progressed, this, &DropWindow::show_progress);
    connect(&worker_, &JoinWorker::finished, this, &DropWindow::join_finished);
}

bool DropWindow::takes(const QMimeData* data) const {
    // One drop at a time: Form1 and its list belong to the running join.
    return !worker_.running() && data != nullptr && carries_local_file(*data);
}

void DropWindow::dragEnterEvent(QDragEnterEvent* event) {
    drag_carries_files_ = event->mimeData() != nullptr && carries_local_file(*event->mimeData());
    if (drag_carries_files_ && !worker_.running()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropWindow::dragMoveEvent(QDragMoveEvent* event) {
    // The whole window is one target, and what the drag carries does not
    // change on the way; but a join may have started since it came in.
    if (drag_carries_files_ && !worker_.running()) {
        event->setDropAction(Qt::CopyAction);
        event->accept(rect());
    } else {
        event->ignore(rect());
    }
}

void DropWindow::dropEvent(QDropEvent* event) {
    if (!takes(event->mimeData())) {
        event->ignore();
        return;
    }
    // The drag source waits for this event to return: answer it now, and
    // leave the copying to the worker's thread.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Form_OLEDragDrop(*event->mimeData());
}

void DropWindow::Form_OLEDragDrop(const QMimeData& data) {
    const DroppedPaths dropped = dropped_paths(data);
    report_rejected(dropped, stderr);
    if (dropped.paths.empty() || !worker_.start(dropped.paths)) return;
    progress_ = 0.0;
    setCursor(Qt::WaitCursor);
    update(progress_bar_area());
}

void DropWindow::show_progress(double fraction) {
    progress_ = fraction;
    update(progress_bar_area());
}

void DropWindow::join_finished(const JoinReport& report) {
    report_failures(report, stderr);
    unsetCursor();
    update(progress_bar_area());
}

QRect DropWindow::progress_bar_area() const {
    return QRect(0, height() - kProgressBarHeight, width(), kProgressBarHeight);
}

void DropWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawPixmap(0, 0, picture_);
    if (worker_.running()) {
        QRect bar = progress_bar_area();
        bar.setWidth(static_cast<int>(std::lround(progress_ * width())));
        painter.fillRect(bar, palette().color(QPalette::Highlight));
    }
}

void DropWindow::closeEvent(QCloseEvent* event) {
    // Closing means the user no longer wants the output: stop the join at its
    // next step (the engine then leaves nothing under the final name) rather
    // than keep the program alive, window gone, until it ends.
    if (const std::optional<JoinReport> report = worker_.abandon()) {
        report_failures(*report, stderr);
        unsetCursor();
    }
    event->accept();
}

}  // namespace zarvik
