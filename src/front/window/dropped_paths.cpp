#include "front/window/dropped_paths.h"

#include <QByteArray>
#include <QMimeData>

#include "front/join_outcome.h"
#include "front/say.h"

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

// Calls `take` with each item of the drop's text/uri-list until it returns
// false. Read from the list's bytes rather than QMimeData::urls(), which takes
// the list's comment lines for items too.
template <typename Take>
void for_each_item(const QMimeData& data, Take take) {
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype end = list.indexOf('\n', start);
        if (end < 0) end = list.size();
        const QByteArray item = list.sliced(start, end - start).trimmed();
        start = end + 1;
        if (item.isEmpty() || item.startsWith('#')) continue;
        if (!take(QUrl::fromEncoded(item))) return;
    }
}

}  // namespace

DroppedPaths dropped_paths(const QMimeData& data) {
    DroppedPaths dropped;
    for_each_item(data, [&](const QUrl& url) {
        if (std::optional<std::string> path = local_path_of(url))
            dropped.paths.push_back(std::move(*path));
        else
            dropped.rejected.push_back(url);
        return true;
    });
    return dropped;
}

bool carries_local_file(const QMimeData& data) {
    // Asked on every drag that comes in: stops at the first file.
    bool found = false;
    for_each_item(data, [&](const QUrl& url) {
        found = local_path_of(url).has_value();
        return !found;
    });
    return found;
}

void report_rejected(const DroppedPaths& dropped) {
    for (const QUrl& url : dropped.rejected)
        say(not_a_local_file(url.toString().toLocal8Bit().toStdString()));
}

}  // namespace zarvik
