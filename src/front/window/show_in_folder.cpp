/*
 * Asks the session bus's FileManager1 service to show the file selected. It opens the file's
 * folder with the desktop's default program instead when there is no session bus or the call
 * returns an error. A folder that cannot be opened either is reported through say.
 */
#include "front/window/show_in_folder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "front/command_line_words.h"
#include "front/say.h"

namespace zarvik {
namespace {

void open_folder_of(const QString& file_path) {
    const QString folder = QFileInfo(file_path).path();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        say(no_program_to_open_folder(QFile::encodeName(folder).toStdString()));
}

}  // namespace

void show_in_folder(const QString& file_path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        open_folder_of(file_path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; the empty string passes none.
    call << QStringList{QUrl::fromLocalFile(file_path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The path is captured by value because the caller's string may be gone when the reply
    // arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [file_path](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) open_folder_of(file_path);
        finished->deleteLater();
    });
}

}  // namespace zarvik
