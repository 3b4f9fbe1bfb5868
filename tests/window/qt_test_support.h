// What the window tests share: waiting on Qt's event loop, and the mime data a
// file manager's drag of files carries.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarvik::testing {

// Runs the event loop until `condition` holds; false if `milliseconds` pass
// first. Limits are generous: they only tell a hang from a slow machine.
inline bool wait_for(const std::function<bool()>& condition, int milliseconds = 30000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// A drag of these files, as text/uri-list.
inline std::unique_ptr<QMimeData> files(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    return data;
}

}  // namespace zarvik::testing
