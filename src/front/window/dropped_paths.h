// What a drop carries, as the window takes it: the paths of its local files,
// byte for byte as the file system names them, and the items that are not
// local files, which are left out of the join.
#pragma once

#include <QList>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace zarvik {

struct DroppedPaths {
    std::vector<std::string> paths;  // in the order the drop lists them
    QList<QUrl> rejected;            // items that name no local file
};

// The file's path as raw bytes, or nullopt when the URL names no local file:
// another scheme, another host, or no absolute path. The percent-encoding is
// undone byte by byte rather than through UTF-8, so that a name that is not
// valid UTF-8 still reaches the very file it names.
std::optional<std::string> local_path_of(const QUrl& url);

DroppedPaths dropped_paths(const QMimeData& data);

// Whether a drop is worth taking: it names at least one local file.
bool carries_local_file(const QMimeData& data);

// "zarvik: URL: not a local file", one line for each item left out.
void report_rejected(const DroppedPaths& dropped);

}  // namespace zarvik
