// A drag source for the window's end-to-end test: a small window that, pressed
// on and dragged from, starts a drag carrying the files named on its command
// line as text/uri-list, the way a file manager does. It stays open for the
// next drag, and says on standard output how each one ended
// ("drag: copy" when the target took it, "drag: refused" when not). Clicked
// (pressed and let go without a drag), it puts the same on the clipboard, as a
// file manager's "Copy" does, and says "copied".
//
//   zarvik_drag_source TITLE ITEM...   (ITEM: an absolute path or a URL)
//
// Paths are given as bytes and percent-encoded byte by byte, so that a name
// that is not valid UTF-8 travels as the file system spells it.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    DragSource(const QString& title, QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(title);
        setFixedSize(120, 80);
        setAutoFillBackground(true);
        QPalette look = palette();
        look.setColor(QPalette::Window, QColor(0x30, 0x60, 0xc0));
        setPalette(look);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        pressed_at_ = event->position().toPoint();
        dragged_ = false;
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || dragged_) return;
        auto* data = new QMimeData;
        data->setUrls(urls_);
        QGuiApplication::clipboard()->setMimeData(data);
        std::printf("copied\n");
        std::fflush(stdout);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - pressed_at_).manhattanLength() < QApplication::startDragDistance()) return;
        dragged_ = true;
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("drag: %s\n", result == Qt::CopyAction ? "copy" : result == Qt::IgnoreAction ? "refused" : "other");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
    QPoint pressed_at_;
    bool dragged_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zarvik_drag_source TITLE ITEM...\n");
        return 2;
    }
    const QByteArray title(argv[1]);
    QList<QUrl> urls;
    for (int i = 2; i < argc; ++i) {
        const QByteArray path(argv[i]);
        // Anything already a URL (https://...) goes as it is.
        if (path.startsWith('/'))
            urls.push_back(QUrl::fromEncoded("file://" + path.toPercentEncoding("/")));
        else
            urls.push_back(QUrl::fromEncoded(path));
    }
    QApplication application(argc, argv);
    DragSource source(QString::fromLocal8Bit(title), urls);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
