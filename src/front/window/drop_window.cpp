#include "front/window/drop_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "front/form1.h"
#include "front/say.h"
#include "front/window/above_until_shown.h"
#include "front/window/artwork.h"
#include "front/window/dropped_paths.h"
#include "front/window/play_output.h"
#include "front/window/show_in_folder.h"

namespace zarvik {

namespace {

QString text(const std::string& words) { return QString::fromStdString(words); }

// Paths are bytes; shown as the file manager would show them.
QString shown_path(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QColor colour(layout::Colour c) { return QColor(c.red, c.green, c.blue); }

// A message of the worker's, sent from the join's thread, carried to the
// window's: queued, never waited for, since the window may be waiting for the
// join's thread (closing) and must not be waited for in turn.
std::function<void()> queued(DropWindow* window, void (DropWindow::*handler)()) {
    return [window, handler] {
        QMetaObject::invokeMethod(window, [window, handler] { (window->*handler)(); }, Qt::QueuedConnection);
    };
}

// A plain widget reads to a screen reader as a filler inside something else;
// this one is the application's window, and reads as one (a frame).
QAccessibleInterface* accessible_drop_window(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(DropWindow::staticMetaObject.className())) return nullptr;
    auto* window = qobject_cast<DropWindow*>(object);
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

}  // namespace

DropWindow::DropWindow(Form1& form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      core_(form, JoinWorker::Messages{queued(this, &DropWindow::show_progress),
                                       queued(this, &DropWindow::join_finished)}) {
    setWindowTitle(text(kWindowTitle));
    // Drawing the icon's other sizes from their SVG was more than a third of
    // the time to the first frame: they follow it (paintEvent).
    setWindowIcon(first_frame_icon());
    setFixedSize(layout::kWidth, layout::kHeight);
    setAcceptDrops(true);
    // Used without a mouse too: Enter, the menu key, Shift+F10, Ctrl+V.
    setFocusPolicy(Qt::StrongFocus);
    static const bool accessible_as_window = (QAccessible::installFactory(accessible_drop_window), true);
    (void)accessible_as_window;
    setAccessibleName(text(kWindowTitle));
    // After a drop the file manager is still the active window: the outcome's
    // tooltip must show on hovering anyway.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    mark_timer_.setSingleShot(true);
    connect(&mark_timer_, &QTimer::timeout, this, [this] { update(); });
    busy_description_timer_.setSingleShot(true);
    connect(&busy_description_timer_, &QTimer::timeout, this, [this] {
        describe_the_join_ = core_.joining();
        update_tooltip();
    });
    abandon_question_ = [this] {
        QMessageBox box(QMessageBox::Question, text(kWindowTitle), text(abandon_question()),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        abandon_box_ = &box;
        return box.exec() == QMessageBox::Yes;
    };
    update_tooltip();
}

const QPixmap& DropWindow::picture() {
    // Screens of different scales: drawn again when the window moves to one.
    if (picture_.isNull() || picture_.devicePixelRatio() != devicePixelRatioF()) picture_ = picture_for(devicePixelRatioF());
    return picture_;
}

bool DropWindow::takes(const QMimeData* data) const {
    // One drop at a time.
    return !core_.joining() && data != nullptr && carries_local_file(*data);
}

void DropWindow::dragEnterEvent(QDragEnterEvent* event) {
    drag_carries_files_ = event->mimeData() != nullptr && carries_local_file(*event->mimeData());
    if (drag_carries_files_ && !core_.joining()) {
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
    if (drag_carries_files_ && !core_.joining()) {
        event->setDropAction(Qt::CopyAction);
        event->accept(rect());
    } else {
        event->ignore(rect());
    }
}

void DropWindow::dragLeaveEvent(QDragLeaveEvent*) { QToolTip::hideText(); }

void DropWindow::say_a_join_runs(const QPoint& at) {
    QToolTip::showText(mapToGlobal(at), text(busy_tip()), this, rect(), layout::kBusyTipMilliseconds);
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
    join_drop(*event->mimeData());
}

void DropWindow::join_drop(const QMimeData& data) { join_paths(dropped_paths(data)); }

void DropWindow::join_paths(DroppedPaths dropped) {
    report_rejected(dropped);
    std::vector<std::string> not_local_items;
    for (const QUrl& url : dropped.rejected)
        not_local_items.push_back(not_a_local_file(url.toDisplayString().toStdString()));
    if (!core_.drop(std::move(dropped.paths), std::move(not_local_items))) return;
    progress_permille_ = 0;
    mark_timer_.stop();
    describe_the_join_ = false;
    busy_description_timer_.start(layout::kDescribeAJoinAfterMilliseconds);
    setCursor(Qt::WaitCursor);
    update_tooltip();
    update();
}

void DropWindow::show_progress() {
    progress_permille_ = core_.join_worker().take_progress();
    update(progress_bar_area());
    if (!core_.progress_words_due()) return;
    setWindowTitle(text(core_.title()));
    update_tooltip();
    // A tooltip up now shows the words it had when it came up.
    if (QToolTip::isVisible() && QToolTip::text().startsWith(text(busy_tip())))
        QToolTip::showText(QCursor::pos(), toolTip(), this, rect());
}

void DropWindow::join_finished() {
    const JoinOutcome* outcome = core_.join_finished();
    if (outcome == nullptr) return;  // already taken by closing
    busy_description_timer_.stop();
    describe_the_join_ = false;
    unsetCursor();
    setWindowTitle(text(core_.title()));
    // A question about stopping the join no longer means anything.
    if (abandon_box_) abandon_box_->done(QMessageBox::No);
    // The tip that a join runs, shown to a drag refused meanwhile, would
    // otherwise stay up for seconds, wrong: it says what is true now.
    if (QToolTip::isVisible() && QToolTip::text().startsWith(text(busy_tip())))
        QToolTip::showText(QCursor::pos(), shown_path(core_.tip()), this, rect());
    tell(*outcome);
}

void DropWindow::tell(const JoinOutcome& outcome) {
    update_tooltip();
    mark_timer_.start(layout::kBadgeMilliseconds);
    update();
    // An older drop's news is stale.
    if (outcome_dialog_) outcome_dialog_->close();
    if (notice_) notice_->close();
    if (!outcome.notice.empty()) {
        notice_ = new Notice(shown_path(outcome.notice), *this);
        place_beside_window(*notice_);
        notice_->show_for(layout::kNoticeMilliseconds);
    }
    if (!outcome.needs_telling()) return;

    auto* dialog =
        new QMessageBox(outcome.failed ? QMessageBox::Warning : QMessageBox::Information, text(dialog_title(outcome)),
                        shown_path(dialog_text(outcome)), QMessageBox::Ok, this);
    dialog->setObjectName(QStringLiteral("zarvik-outcome"));
    dialog->setTextFormat(Qt::PlainText);  // file names are not markup
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window goes on taking drops while the dialog is open.
    dialog->setWindowModality(Qt::NonModal);
    // The file manager the files came from is still the active window: the
    // dialog opens above it, without taking the focus, so that it is seen at
    // once and the user goes on in the file manager; from then on it stacks
    // like any other window (and, transient for this one, with it).
    new AboveUntilShown(*dialog);
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    if (outcome.output_made) {
        QPushButton* show = dialog->addButton(text(show_in_folder_button()), QMessageBox::ActionRole);
        connect(show, &QPushButton::clicked, this, &DropWindow::show_output);
    }
    QPushButton* last_join = dialog->addButton(text(last_join_button()), QMessageBox::ActionRole);
    // An action button would close the message box; this one leaves it up.
    QObject::disconnect(last_join, &QAbstractButton::clicked, nullptr, nullptr);
    connect(last_join, &QPushButton::clicked, this, &DropWindow::show_last_join);
    // With a second button the message box no longer knows which one a close
    // means, and refuses every close: its title bar's, Escape's, and the
    // window's when the window closes, which would keep the program running
    // with no window.
    dialog->setEscapeButton(QMessageBox::Ok);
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
    const QString tip = shown_path(core_.tip());
    setToolTip(tip);
    // A screen reader reads the outcome from the description, and is told
    // when it changes (Qt tells it, once per change), so that the outcome is
    // heard, not only drawn. A join is described only once it has run a
    // moment: a reader reads the description when it gets round to the
    // change, so a quick join's "joining" would be read as its outcome, and
    // the outcome heard twice.
    if (core_.joining() && !describe_the_join_) return;
    const QString description = shown_path(core_.description());
    if (accessibleDescription() != description) setAccessibleDescription(description);
}

void DropWindow::show_output() {
    if (!core_.output_to_show()) return;
    const QString output = shown_path(core_.last()->output_path);
    if (QFileInfo::exists(output)) show_in_folder(output);
}

bool DropWindow::output_there() const {
    return core_.output_to_show() && QFileInfo::exists(shown_path(core_.last()->output_path));
}

void DropWindow::play() {
    if (core_.last() == nullptr) return;
    play_output(*core_.last(), [window = QPointer<DropWindow>(this)](const std::string& words) {
        if (window) window->tell_aside(words);
    });
}

void DropWindow::show_last_join() {
    if (core_.last() == nullptr) return;
    if (last_join_) last_join_->close();  // it told an older state
    auto* window = new LastJoinWindow(*core_.last(), output_there(), this);
    connect(window, &LastJoinWindow::play_asked, this, &DropWindow::play);
    connect(window, &LastJoinWindow::show_asked, this, &DropWindow::show_output);
    last_join_ = window;
    window->show();
    window->activateWindow();
}

void DropWindow::tell_aside(const std::string& words) {
    say(words);
    if (message_) message_->close();
    auto* box = new QMessageBox(QMessageBox::Information, text(kWindowTitle), shown_path(words), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("zarvik-message"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    message_ = box;
    place_beside_window(*box);
    box->show();
}

void DropWindow::open_output() {
    // Gone from its place, the output cannot be shown: what became of the
    // join is said instead, that first.
    if (output_there())
        show_output();
    else
        show_last_join();
}

void DropWindow::mouseDoubleClickEvent(QMouseEvent*) { open_output(); }

void DropWindow::paste() {
    if (core_.joining()) {
        QToolTip::showText(mapToGlobal(rect().center()), text(busy_tip()), this, rect(), layout::kBusyTipMilliseconds);
        return;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    std::optional<DroppedPaths> pasted = data != nullptr ? pasted_paths(*data) : std::nullopt;
    if (!pasted || pasted->paths.empty()) {
        tell_aside(nothing_to_paste());
        return;
    }
    join_paths(std::move(*pasted));
}

void DropWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open_output();
    } else if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // As the menu key does: the menu at the window's corner.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(0, 0), mapToGlobal(QPoint(0, 0)));
        contextMenuEvent(&menu);
    } else if (event->key() == Qt::Key_Escape) {
        QToolTip::hideText();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void DropWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* show = menu.addAction(shown_path(show_in_folder_item(core_.last())));
    show->setEnabled(output_there());
    connect(show, &QAction::triggered, this, &DropWindow::show_output);
    QAction* play_action = menu.addAction(text(play_item()));
    play_action->setEnabled(output_there());
    connect(play_action, &QAction::triggered, this, &DropWindow::play);
    QAction* last_join = menu.addAction(text(last_join_item()));
    last_join->setEnabled(core_.last() != nullptr);
    connect(last_join, &QAction::triggered, this, &DropWindow::show_last_join);
    menu.addSeparator();
    QAction* above = menu.addAction(text(keep_above_item()));
    above->setCheckable(true);
    above->setChecked(kept_above());
    connect(above, &QAction::toggled, this, &DropWindow::keep_above);
    menu.exec(event->globalPos());
}

void DropWindow::keep_above(bool above) {
    if (above == kept_above()) return;
    // A change of flags takes the window down; it comes back where it was.
    const QPoint at = pos();
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, above);
    if (!shown) return;
    move(at);
    show();
}

QRect DropWindow::progress_bar_area() const {
    return QRect(0, height() - layout::kProgressBarHeight, width(), layout::kProgressBarHeight);
}

void DropWindow::paint_badge(QPainter& painter) const {
    const OutcomeMark mark = core_.last()->mark();
    const QRectF badge(layout::kBadgeLeft, layout::kBadgeTop, layout::kBadgeSize, layout::kBadgeSize);
    const auto at = [](layout::Point point) { return QPointF(point.x, point.y); };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(colour(mark == OutcomeMark::Done       ? layout::kBadgeGood
                            : mark == OutcomeMark::Replaced ? layout::kBadgeReplaced
                                                            : layout::kBadgeWarning));
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QPen(Qt::white, layout::kBadgeStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (mark == OutcomeMark::Done) {
        QPainterPath tick;
        tick.moveTo(at(layout::kTick[0]));
        for (std::size_t point = 1; point < std::size(layout::kTick); ++point) tick.lineTo(at(layout::kTick[point]));
        painter.drawPath(tick);
    } else if (mark == OutcomeMark::Replaced) {
        painter.drawPoint(at(layout::kInfoDot));
        painter.drawLine(at(layout::kInfoTop), at(layout::kInfoBottom));
    } else {
        painter.drawLine(at(layout::kExclamationTop), at(layout::kExclamationBottom));
        painter.drawPoint(at(layout::kExclamationDot));
    }
}

void DropWindow::paintEvent(QPaintEvent*) {
    if (!whole_icon_due_) {
        whole_icon_due_ = true;
        // Once this frame is on the screen: the icon at every size, for this
        // window and any other the program opens.
        QTimer::singleShot(0, this, [this] {
            const QIcon icon = application_icon();
            QApplication::setWindowIcon(icon);
            setWindowIcon(icon);
        });
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawPixmap(0, 0, picture());
    if (core_.joining()) {
        QRect bar = progress_bar_area();
        bar.setWidth(layout::progress_bar_width(width(), progress_permille_));
        painter.fillRect(bar, palette().color(QPalette::Highlight));
    } else if (mark_timer_.isActive() && core_.last() != nullptr) {
        paint_badge(painter);
    }
}

void DropWindow::closeEvent(QCloseEvent* event) {
    const bool was_joining = core_.joining();
    if (!core_.may_close(abandon_question_)) {
        event->ignore();
        return;
    }
    if (was_joining) unsetCursor();
    if (outcome_dialog_) outcome_dialog_->close();
    if (last_join_) last_join_->close();
    if (message_) message_->close();
    if (notice_) notice_->close();
    event->accept();
}

}  // namespace zarvik
