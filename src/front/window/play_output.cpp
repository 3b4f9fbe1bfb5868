#include "front/window/play_output.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <memory>
#include <optional>

namespace zarvik {
namespace {

// Runs `xdg-mime ARGUMENTS...` and hands its one line of answer to `then`:
// empty when it knows none, nullopt when it cannot be run.
void ask_xdg_mime(const QStringList& arguments, std::function<void(const std::optional<QString>&)> then) {
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-mime"));
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    const auto answer = [process, then, answered](const std::optional<QString>& line) {
        if (*answered) return;
        *answered = true;
        process->deleteLater();
        then(line);
    };
    QObject::connect(process, &QProcess::finished, [process, answer](int status, QProcess::ExitStatus how) {
        const QString line = QString::fromUtf8(process->readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), 0, 0);
        answer(how == QProcess::NormalExit && status == 0 ? line : QString());
    });
    QObject::connect(process, &QProcess::errorOccurred, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) answer(std::nullopt);
    });
    process->start();
}

// Whether the desktop file `id` ("org.example.Zarvik.desktop", with its
// folder for a path) is Zarvik's own.
bool is_zarvik(const QString& id) {
    return QFileInfo(id).fileName().contains(QStringLiteral("zarvik"), Qt::CaseInsensitive);
}

}  // namespace

void play_output(const JoinOutcome& outcome, std::function<void(const std::string&)> refused) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(outcome.output_path));
    if (!outcome.output_made || !QFileInfo::exists(path)) {
        refused(output_moved(outcome));
        return;
    }
    const auto open = [outcome, path, refused](const std::string& type) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) refused(no_player_for(outcome, type));
    };
    // The type by the file's name and bytes, as the desktop tells it, then
    // the program set for that type. Where there is no xdg-mime to ask (a
    // sandbox, whose portal asks the user), the desktop is left to choose.
    ask_xdg_mime({QStringLiteral("query"), QStringLiteral("filetype"), path}, [=](const std::optional<QString>& told) {
        if (!told) return open("video/mpeg");
        const QString type = told->isEmpty() ? QStringLiteral("video/mpeg") : *told;
        ask_xdg_mime({QStringLiteral("query"), QStringLiteral("default"), type},
                     [=](const std::optional<QString>& program) {
                         const std::string said_type = type.toStdString();
                         if (program && is_zarvik(*program)) return refused(zarvik_is_the_player(outcome, said_type));
                         // Nothing set: xdg-open would try web browsers.
                         if (program && program->isEmpty()) return refused(no_player_for(outcome, said_type));
                         open(said_type);
                     });
    });
}

}  // namespace zarvik
