#include "front/window/drop_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

#include <cmath>
#include <cstdio>

#include "front/form1.h"
#include "front/window/artwork.h"
#include "front/window/dropped_paths.h"
#include "front/window/show_in_folder.h"

namespace zarvik {

namespace {

const char* const kIdleTip = "Drop video clips here to join them";
const char* const kBusyTip = "A join is running: drop more clips when it is done";

}  // namespace

DropWindow::DropWindow(Form1& form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      worker_(form) {
    setWindowTitle(QStringLiteral("Zarvik"));
    setWindowIcon(application_icon());
    setFixedSize(kWidth, kHeight);
    setAcceptDrops(true);
    mark_timer_.setSingleShot(true);
    connect(&mark_timer_, &QTimer::timeout, this, [this] { update(); });
    connect(&worker_, &JoinWorker::progressed, this, &DropWindow::show_progress);
    connect(&worker_, &JoinWorker::finished, this, &DropWindow::join_finished);
    abandon_question_ = [this] {
        return QMessageBox::question(this, QStringLiteral("Zarvik"),
                                     QStringLiteral("A join is running. Stop it and close?\n\n"
                                                    "Its output will not be made; an earlier output of the "
                                                    "same minute stays as it is."),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    update_tooltip();
}

const QPixmap& DropWindow::picture() {
    // Screens of different scales: drawn again when the window moves to one.
    if (picture_.isNull() || picture_.devicePixelRatio() != devicePixelRatioF()) picture_ = picture_for(devicePixelRatioF());
    return picture_;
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
        if (drag_carries_files_) say_a_join_runs(event->position().toPoint());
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

void DropWindow::dragLeaveEvent(QDragLeaveEvent*) { QToolTip::hideText(); }

void DropWindow::say_a_join_runs(const QPoint& at) {
    QToolTip::showText(mapToGlobal(at), QString::fromUtf8(kBusyTip), this, rect(), 5000);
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
    DroppedPaths dropped = dropped_paths(data);
    report_rejected(dropped, stderr);
    if (dropped.paths.empty() || !worker_.start(dropped.paths)) return;
    not_local_files_ = std::move(dropped.rejected);
    progress_ = 0.0;
    mark_timer_.stop();
    setCursor(Qt::WaitCursor);
    update_tooltip();
    update();
}

void DropWindow::show_progress(double fraction) {
    progress_ = fraction;
    update(progress_bar_area());
}

void DropWindow::join_finished(const JoinReport& report) {
    report_failures(report, stderr);
    unsetCursor();
    tell(outcome_of(report, not_local_files_));
    not_local_files_.clear();
}

void DropWindow::tell(const JoinOutcome& outcome) {
    last_outcome_ = outcome;
    update_tooltip();
    mark_timer_.start(kMarkMilliseconds);
    update();
    if (outcome_dialog_) outcome_dialog_->close();  // an older drop's news is stale
    if (!outcome.needs_telling()) return;

    QString text;
    if (!outcome.not_joined.isEmpty())
        text += QStringLiteral("Not joined:\n") + outcome.not_joined.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    if (!outcome.warnings.isEmpty())
        text += QStringLiteral("Joined, but a player may stop at the end of these:\n") +
                outcome.warnings.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    text += outcome.what_became;
    auto* dialog = new QMessageBox(outcome.failed ? QMessageBox::Warning : QMessageBox::Information,
                                   QStringLiteral("Zarvik: ") + outcome.headline, text, QMessageBox::Ok, this);
    dialog->setObjectName(QStringLiteral("zarvik-outcome"));
    dialog->setTextFormat(Qt::PlainText);  // file names are not markup
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window goes on taking drops while the dialog is open.
    dialog->setWindowModality(Qt::NonModal);
    if (outcome.output_made) {
        QPushButton* show = dialog->addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
        connect(show, &QPushButton::clicked, this, &DropWindow::show_output);
        // With a second button the message box no longer knows which one
        // a close means, and refuses every close: its title bar's, Escape's,
        // and the window's when the window closes, which would keep the
        // program running with no window.
        dialog->setEscapeButton(QMessageBox::Ok);
    }
    outcome_dialog_ = dialog;
    place_beside_window(*dialog);
    dialog->show();
}

void DropWindow::place_beside_window(QWidget& dialog) const {
    // Centred over the window, the dialog would hide the very target of the
    // next drop: it goes under the window, or above where there is no room.
    // Not yet shown, it has no frame: its title bar is taken to be as tall as
    // the window's own.
    const QRect window_frame = frameGeometry();
    const int title_bar = geometry().top() - window_frame.top();
    const int gap = 8;
    dialog.adjustSize();
    QRect placed(QPoint(window_frame.left(), window_frame.bottom() + gap + title_bar), dialog.size());
    const QRect available = screen() != nullptr ? screen()->availableGeometry() : QRect();
    if (available.isValid()) {
        if (placed.bottom() > available.bottom()) placed.moveBottom(window_frame.top() - gap - title_bar);
        if (placed.right() > available.right()) placed.moveRight(available.right());
        if (placed.left() < available.left()) placed.moveLeft(available.left());
        if (placed.top() < available.top() + title_bar) placed.moveTop(available.top() + title_bar);
    }
    dialog.move(placed.topLeft());
}

void DropWindow::update_tooltip() {
    if (worker_.running()) {
        setToolTip(QString::fromUtf8(kBusyTip));
    } else if (last_outcome_ && last_outcome_->output_made) {
        setToolTip(last_outcome_->summary + QStringLiteral("\nDouble-click to show it in its folder\n") +
                   QString::fromUtf8(kIdleTip));
    } else if (last_outcome_) {
        setToolTip(last_outcome_->summary + QLatin1Char('\n') + QString::fromUtf8(kIdleTip));
    } else {
        setToolTip(QString::fromUtf8(kIdleTip));
    }
}

void DropWindow::show_output() {
    if (last_outcome_ && last_outcome_->output_made && QFileInfo::exists(last_outcome_->output_path))
        show_in_folder(last_outcome_->output_path);
}

void DropWindow::mouseDoubleClickEvent(QMouseEvent*) { show_output(); }

void DropWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const bool have_output = last_outcome_ && last_outcome_->output_made;
    QAction* show = menu.addAction(have_output ? QStringLiteral("Show %1 in Its Folder").arg(last_outcome_->output_name)
                                               : QStringLiteral("Show Output in Its Folder"));
    show->setEnabled(have_output && QFileInfo::exists(last_outcome_->output_path));
    connect(show, &QAction::triggered, this, &DropWindow::show_output);
    menu.exec(event->globalPos());
}

QRect DropWindow::progress_bar_area() const {
    return QRect(0, height() - kProgressBarHeight, width(), kProgressBarHeight);
}

void DropWindow::paint_mark(QPainter& painter) const {
    // A badge on the picture's lower right corner: a tick when the output was
    // made from everything, an exclamation mark otherwise.
    const bool good = !last_outcome_->needs_telling();
    const QRectF badge(19, 19, 13, 13);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(good ? QColor(0x2e, 0x9e, 0x44) : QColor(0xd9, 0x6c, 0x00));
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (good) {
        QPainterPath tick;
        tick.moveTo(22.5, 25.5);
        tick.lineTo(24.8, 27.8);
        tick.lineTo(28.5, 23.0);
        painter.drawPath(tick);
    } else {
        painter.drawLine(QPointF(25.5, 22.3), QPointF(25.5, 26.3));
        painter.drawPoint(QPointF(25.5, 28.8));
    }
}

void DropWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawPixmap(0, 0, picture());
    if (worker_.running()) {
        QRect bar = progress_bar_area();
        bar.setWidth(static_cast<int>(std::lround(progress_ * width())));
        painter.fillRect(bar, palette().color(QPalette::Highlight));
    } else if (mark_timer_.isActive() && last_outcome_) {
        paint_mark(painter);
    }
}

void DropWindow::closeEvent(QCloseEvent* event) {
    // Closing mid-join is asked about first: the join may be long, and its
    // output wanted.
    if (worker_.running() && !abandon_question_()) {
        event->ignore();
        return;
    }
    // Closing means the user no longer wants the output: stop the join at its
    // next step (the engine then leaves nothing under the final name) rather
    // than keep the program alive, window gone, until it ends.
    if (const std::optional<JoinReport> report = worker_.abandon()) {
        report_failures(*report, stderr);
        unsetCursor();
    }
    if (outcome_dialog_) outcome_dialog_->close();
    event->accept();
}

}  // namespace zarvik
