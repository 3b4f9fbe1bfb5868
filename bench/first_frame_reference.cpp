// The reference for the window's first frame: the least a Qt 6 widget
// program does to show a window of the drop window's size and title, and
// paint it once. bench/goals counts the instructions of both up to the end
// of their first paint.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class ReferenceWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ReferenceWindow window;
    window.setWindowTitle(QStringLiteral("Zarvik"));
    window.setFixedSize(91, 35);
    window.show();
    return QApplication::exec();
}
