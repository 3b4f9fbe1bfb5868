/*
 * Turns the engine's JoinReport and the drop's non-local items into the words the window shows.
 * outcome_of walks the inputs once: it counts the joined ones, adds their sizes into output_size,
 * and gives a warning line for each joined input whose format is not Other. It gives a "PATH:
 * reason" line for each input that was tried but not joined, then one line for each non-local
 * item. From whether the output is in place, set aside, abandoned, stopped by an errno, or never
 * begun, it picks one summary and one what_became. The headline follows from the same facts, and
 * stays empty when everything joined without a warning.
 */
#include "front/window/join_outcome.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstring>

#include "front/report_words.h"

namespace zarvik {

QString size_in_words(std::uint64_t bytes) {
    // One decimal place, in powers of 1024 with the usual KB and MB names, using the current
    // locale's number style: 1536 bytes gives "1.5 KB".
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

namespace {

// Paths are bytes; shown as the file manager would show them.
QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString files(int count) {
    // Zero takes the plural too: files(0) is "0 files" and files(3) is "3 files".
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

}  // namespace

JoinOutcome outcome_of(const JoinReport& report, const QList<QUrl>& not_local_files) {
    JoinOutcome outcome;
    outcome.output_path = shown(report.output_path);
    outcome.output_name = QFileInfo(outcome.output_path).fileName();
    outcome.output_made = report.output_in_place();

    int joined = 0;
    for (const InputReport& input : report.inputs) {
        if (input.status == InputStatus::Joined) {
            ++joined;
            outcome.output_size += input.size;
            // Other is the only format that raises no warning.
            if (input.format != ClipFormat::Other)
                outcome.warnings << shown(input.path) + QStringLiteral(": ") +
                                        QString::fromStdString(clip_format_warning(input.format));
        } else if (input.status != InputStatus::NotAttempted) {
            outcome.not_joined << shown(input.path) + QStringLiteral(": ") + QString::fromStdString(input.reason());
        }
    }
    // Items that are not local files come after the engine's inputs, and, like them, make the
    // outcome failed.
    for (const QUrl& url : not_local_files) {
        outcome.not_joined << url.toDisplayString() + QStringLiteral(": not a local file");
    }
    // Failed holds even when the output was made, as long as anything was left out.
    outcome.failed = !outcome.not_joined.isEmpty() || !outcome.output_made;

    const QString size = size_in_words(outcome.output_size);
    const QString set_aside = QString::fromStdString(set_aside_sentence(report));
    if (outcome.output_made) {
        // With 2 inputs joined at 12.3 MB, this reads "Joined 2 files into NAME (12.3 MB)".
        // what_became says "all 2 files" or "the rest, 2 files", depending on whether anything was
        // left out, and ends with the output's folder.
        outcome.summary = QStringLiteral("Joined %1 into %2 (%3)").arg(files(joined), outcome.output_name, size);
        outcome.what_became = QStringLiteral("%1 was made from %2 (%3), in %4.")
                                  .arg(outcome.output_name,
                                       outcome.not_joined.isEmpty() ? QStringLiteral("all %1").arg(files(joined))
                                                                    : QStringLiteral("the rest, %1").arg(files(joined)),
                                       size, QFileInfo(outcome.output_path).path());
        if (!set_aside.isEmpty()) {
            outcome.summary += QStringLiteral("; ") + set_aside;
            // The set-aside clause starts a new sentence here, so its first letter is raised.
            outcome.what_became += QStringLiteral(" ") + set_aside.left(1).toUpper() + set_aside.mid(1) +
                                   QStringLiteral(".");
        }
    } else if (report.set_aside) {
        outcome.summary = QStringLiteral("Joined %1 (%2); %3").arg(files(joined), size, set_aside);
        outcome.what_became = set_aside.left(1).toUpper() + set_aside.mid(1) + QStringLiteral(".");
    } else if (report.abandoned) {
        outcome.summary = QStringLiteral("Join abandoned: no output made");
        outcome.what_became = QStringLiteral("The join was abandoned: %1 was not made.").arg(outcome.output_name);
    } else if (report.output_error != 0) {
        // strerror's text is in the local 8-bit encoding, so it is decoded that way.
        outcome.summary =
            QStringLiteral("No output made: %1").arg(QString::fromLocal8Bit(std::strerror(report.output_error)));
        outcome.what_became = QStringLiteral("%1 could not be made: %2. An earlier file of that name is as it was.")
                                  .arg(outcome.output_path, QString::fromLocal8Bit(std::strerror(report.output_error)));
    } else {
        outcome.summary = QStringLiteral("Nothing joined: no output made");
        outcome.what_became =
            QStringLiteral("Nothing could be joined, so no output was made; an earlier %1, if any, is as it was.")
                .arg(outcome.output_name);
    }
    // Tested in this order, so that not being made outranks a failed input, and a failure outranks
    // a mere warning.
    if (!outcome.output_made && report.set_aside)
        outcome.headline = QStringLiteral("The output is not under its name");
    else if (!outcome.output_made)
        outcome.headline = QStringLiteral("No output was made");
    else if (outcome.failed)
        outcome.headline = QStringLiteral("Not everything was joined");
    else if (!outcome.warnings.isEmpty())
        outcome.headline = QStringLiteral("Joined, with a warning");
    return outcome;
}

}  // namespace zarvik
