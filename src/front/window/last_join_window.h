// The "Last Join" window: what the last drop became, as text the user can
// read, select and copy (the output, each input in the order it was joined,
// what was left out and why), with buttons to play the output and to show it
// in its folder. It does not block the drop window.
#pragma once

#include <QDialog>

#include <functional>

#include "front/join_outcome.h"

class QPlainTextEdit;
class QPushButton;

namespace zarvik {

class LastJoinWindow : public QDialog {
    Q_OBJECT

public:
    // `output_there`: whether the output is still where it was made.
    LastJoinWindow(const JoinOutcome& outcome, bool output_there, QWidget* parent);

    QString text() const;
    QPushButton* play_button() const { return play_; }
    QPushButton* show_button() const { return show_; }

signals:
    void play_asked();
    void show_asked();

private:
    QPlainTextEdit* text_;
    QPushButton* play_;
    QPushButton* show_;
};

}  // namespace zarvik
