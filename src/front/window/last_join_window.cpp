/*
 * Builds a non-modal dialog that shows last_join_text for an outcome in a read-only view that does
 * not wrap, with Close, Play and Show-in-folder buttons. Play and Show only re-emit play_asked and
 * show_asked; whoever holds the dialog does the playing and opening. Both are enabled only when
 * the output was made and is still there.
 */
#include "front/window/last_join_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarvik {

LastJoinWindow::LastJoinWindow(const JoinOutcome& outcome, bool output_there, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("zarvik-last-join"));
    setWindowTitle(QString::fromStdString(last_join_title()));
    // Closing deletes the dialog, so each window lives only until it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    // Paths are bytes; shown as the file manager would show them.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(last_join_text(outcome, output_there)));
    text_->setPlainText(shown);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setAccessibleName(windowTitle());
    // Wide enough for a path of some length, tall enough for a few inputs;
    // longer lists scroll.
    const QFontMetrics metrics(text_->font());
    // About 72 average characters wide and 16 lines tall.
    resize(metrics.averageCharWidth() * 72, metrics.lineSpacing() * 16);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    play_ = buttons->addButton(QString::fromStdString(play_item()), QDialogButtonBox::ActionRole);
    show_ = buttons->addButton(QString::fromStdString(show_in_folder_button()), QDialogButtonBox::ActionRole);
    play_->setEnabled(outcome.output_made && output_there);
    show_->setEnabled(outcome.output_made && output_there);
    // Close emits rejected, which goes through close() so the delete-on-close applies.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(play_, &QPushButton::clicked, this, &LastJoinWindow::play_asked);
    connect(show_, &QPushButton::clicked, this, &LastJoinWindow::show_asked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    (play_->isEnabled() ? play_ : buttons->button(QDialogButtonBox::Close))->setFocus();
}

QString LastJoinWindow::text() const { return text_->toPlainText(); }

}  // namespace zarvik
