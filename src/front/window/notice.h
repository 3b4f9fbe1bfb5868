// A short notice beside the window, shown by itself and gone by itself after
// a while (or at a click): news of a join that needs no dialog, but that the
// user must see without hovering over the window, such as an earlier output
// replaced. It never takes the focus from the file manager the user is in.
#pragma once

#include <QLabel>
#include <QTimer>

namespace zarvik {

class Notice : public QLabel {
public:
    // Goes with `window`, whose child it is, and deletes itself once closed.
    Notice(const QString& words, QWidget& window);

    // Shows it for `milliseconds`.
    void show_for(int milliseconds);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTimer timer_;
};

}  // namespace zarvik
