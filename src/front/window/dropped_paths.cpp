#include "front/window/dropped_paths.h"

#include <QByteArray>
#include <QMimeData>

namespace zarvik {

std::optional<std::string> local_path_of(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    // file://otherhost/... is a file on another machine; QUrl would hand it
    // back as "//otherhost/...", which names nothing here.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/')) return std::nullopt;
    return path.toStdString();
}

namespace {

// The items of the drop's text/uri-list. Read from its bytes rather than
// QMimeData::urls(), which takes the list's comment lines for items too.
QList<QUrl> items_of(const QMimeData& data) {
    QList<QUrl> items;
    for (const QByteArray& line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
        const QByteArray item = line.trimmed();
        if (item.isEmpty() || item.startsWith('#')) continue;
        items.push_back(QUrl::fromEncoded(item));
    }
    return items;
}

}  // namespace

DroppedPaths dropped_paths(const QMimeData& data) {
    DroppedPaths dropped;
    for (const QUrl& url : items_of(data)) {
        if (std::optional<std::string> path = local_path_of(url))
            dropped.paths.push_back(std::move(*path));
        else
            dropped.rejected.push_back(url);
    }
    return dropped;
}

bool carries_local_file(const QMimeData& data) {
    for (const QUrl& url : items_of(data))
        if (local_path_of(url)) return true;
    return false;
}

void report_rejected(const DroppedPaths& dropped, std::FILE* stream) {
    for (const QUrl& url : dropped.rejected)
        std::fprintf(stream, "zarvik: %s: not a local file\n", url.toString().toLocal8Bit().constData());
    std::fflush(stream);
}

}  // namespace zarvik
