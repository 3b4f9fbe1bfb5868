// The drop window: Form1 on the screen. A small fixed window with the picture
// in its corner; files dropped anywhere on it are joined, one drop at a time,
// while the window goes on answering.
#pragma once

#include <QPixmap>
#include <QWidget>

#include "front/window/join_worker.h"

class QMimeData;

namespace zarvik {

class Form1;

class DropWindow : public QWidget {
    Q_OBJECT

public:
    // The client area, in logical pixels (so it grows with the screen's scale).
    static constexpr int kWidth = 91;
    static constexpr int kHeight = 35;
    static constexpr int kProgressBarHeight = 3;

    // `form` has been loaded (its OutputFolder is set) and outlives the window.
    explicit DropWindow(Form1& form, QWidget* parent = nullptr);

    JoinWorker& join_worker() { return worker_; }
    const QPixmap& picture() const { return picture_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool takes(const QMimeData* data) const;
    // A drop's files go to Form1 to be joined, on the worker's thread.
    void Form_OLEDragDrop(const QMimeData& data);
    void show_progress(double fraction);
    void join_finished(const JoinReport& report);
    QRect progress_bar_area() const;

    JoinWorker worker_;
    QPixmap picture_;
    double progress_ = 0.0;  // drawn only while a join runs
    bool drag_carries_files_ = false;  // what the drag over the window brought in
};

}  // namespace zarvik
