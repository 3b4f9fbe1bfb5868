// Shows a file in the user's file manager, selected where the file manager can
// do that (the freedesktop FileManager1 D-Bus interface, which the common ones
// serve), and otherwise opens the folder that holds it.
#pragma once

#include <QString>

namespace zarvik {

// Returns at once; the file manager answers in its own time.
void show_in_folder(const QString& file_path);

}  // namespace zarvik
