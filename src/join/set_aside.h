// A finished output that does not stand (or no longer stands) under the final
// name is set aside where the user can get it back, never deleted: this says
// which output that was, why, and where it went.
#pragma once

#include <string>

namespace zarvik {

enum class SetAsideReason {
    EarlierOutput,   // the output that stood at the name before this join's took it
    StartedEarlier,  // this join's own: a join that started later put its output there meanwhile
    NameInUse,       // this join's own: the earlier output is held open by another program
    FolderAtName,    // this join's own: a folder has the name
    TakenAway,       // this join's own: it had the name, and another join or program moved it on
};

enum class SetAsidePlace {
    Trash,   // the user's trash (the Recycle Bin on Windows)
    Folder,  // beside the final name, under a name that says what it is
    Unknown, // where whoever moved it put it (TakenAway): path is ""
};

struct SetAsideOutput {
    SetAsideReason reason = SetAsideReason::EarlierOutput;
    SetAsidePlace place = SetAsidePlace::Trash;
    std::string path;  // where it is now
};

// "mpg-0443 (earlier).mpg", then "mpg-0443 (earlier, 2).mpg"...: `path` with
// `label` before its extension, and the attempt's number after the first, so
// that a bigger number is a newer file, as with a file's copies.
// With no label: "mpg-0443.mpg", then "mpg-0443 (2).mpg"... One rule for the
// names beside the output and the names in the trash.
std::string set_aside_path(const std::string& path, const std::string& label, int attempt);

}  // namespace zarvik
