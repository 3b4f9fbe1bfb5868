// The drop window: Form1 on the screen, drawn with Qt. A small fixed window
// with the picture in its corner; files dropped anywhere on it are joined, one
// drop at a time, while the window goes on answering. Each drop's outcome
// shows through the desktop's own means: a tooltip and a brief badge on the
// picture, a dialog that does not block the window when something was not
// joined, and the file manager for the output. What the window does and says
// is DropWindowCore's; this draws it and routes Qt's events to it.
#pragma once

#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "front/drop_window_core.h"
#include "front/join_outcome.h"
#include "front/join_worker.h"
#include "front/window/dropped_paths.h"
#include "front/window/last_join_window.h"
#include "front/window/normal_state_keeper.h"
#include "front/window/notice.h"
#include "front/window_layout.h"

class QMimeData;

namespace zarvik {

class Form1;

class DropWindow : public QWidget {
    Q_OBJECT

public:
    // `form` has been loaded (its OutputFolder is set) and outlives the window.
    explicit DropWindow(Form1& form, QWidget* parent = nullptr);

    JoinWorker& join_worker() { return core_.join_worker(); }
    const QPixmap& picture();

    // The last drop's outcome, once a join has ended.
    const std::optional<JoinOutcome>& last_outcome() const { return core_.last_outcome(); }
    // The dialog telling what went wrong with the last drop, while it is open.
    QMessageBox* outcome_dialog() const { return outcome_dialog_; }
    bool shows_mark() const { return mark_timer_.isActive(); }
    // The notice beside the window, while it is up.
    Notice* notice() const { return notice_; }

    // Asked when the user closes the window while a join runs; true abandons
    // the join. By default a question box.
    void set_abandon_question(std::function<bool()> question) { abandon_question_ = std::move(question); }
    // Shows the last output in the file manager (double-click, context menu).
    void show_output();
    // Opens the last output with the desktop's player (context menu, the
    // "Last Join" window); says why when it cannot.
    void play();
    // Opens the "Last Join" window (context menu, the outcome dialog, and a
    // double-click once the output has gone from its place).
    void show_last_join();
    LastJoinWindow* last_join_window() const { return last_join_; }
    // Joins the files on the clipboard, as a drop of them (Ctrl+V); says so
    // when it holds none.
    void paste();
    // What the window last said in a message of its own (why the output
    // could not be played), while it is open.
    QMessageBox* message() const { return message_; }
    // Keeps the window above other windows, or lets it go under them again.
    void keep_above(bool above);
    bool kept_above() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool takes(const QMimeData* data) const;
    // A drop's local files go to be joined, on the worker's thread; the rest
    // of its items are named on standard error and in its outcome.
    void join_drop(const QMimeData& data);
    void join_paths(DroppedPaths dropped);
    // Enter and a double-click: the output in its folder, or, gone from
    // there, the "Last Join" window that says so.
    void open_output();
    void show_progress();
    void join_finished();
    void say_a_join_runs(const QPoint& at);
    void tell(const JoinOutcome& outcome);
    void place_beside_window(QWidget& dialog) const;
    // A message beside the window that does not block it, and on standard
    // error.
    void tell_aside(const std::string& words);
    bool output_there() const;
    void update_tooltip();
    QRect progress_bar_area() const;
    void paint_badge(QPainter& painter) const;

    DropWindowCore core_;
    QPixmap picture_;
    bool whole_icon_due_ = false;  // the first frame has been drawn: the icon's other sizes are on their way
    int progress_permille_ = 0;        // drawn only while a join runs
    bool drag_carries_files_ = false;  // what the drag over the window brought in
    QPointer<QMessageBox> outcome_dialog_;
    QPointer<QMessageBox> abandon_box_;  // the default question, while it is asked
    QPointer<LastJoinWindow> last_join_;
    QPointer<QMessageBox> message_;
    QPointer<Notice> notice_;
    QTimer mark_timer_;
    QTimer busy_description_timer_;
    bool describe_the_join_ = false;  // the join has run long enough to be described
    std::function<bool()> abandon_question_;
    NormalStateKeeper state_keeper_{*this};
};

}  // namespace zarvik
