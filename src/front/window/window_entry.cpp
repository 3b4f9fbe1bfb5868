// The window module's one entry point, looked up by main with dlsym: it is
// where Qt starts, so a command-line run never loads it. Only the output
// folder comes in, as text; the form and the window are made here. Beside
// it, the build the module comes from, which main compares with its own.

#include <QApplication>
#include <QLibraryInfo>

#include "front/build_identity.h"
#include "front/form1.h"
#include "front/window/drop_window.h"

extern "C" {
extern __attribute__((visibility("default"))) const char zarvik_window_build_identity[] = ZARVIK_BUILD_IDENTITY;
}

extern "C" __attribute__((visibility("default"))) int zarvik_run_window(const char* output_folder, int argc,
                                                                      char** argv) {
    // Plugins come from Qt's own installed folder only. The module carries a
    // qt.conf of its own that names it, so that one beside the program is
    // never read, and the paths are set before the application exists,
    // which loads the platform's plugins. Qt still adds the program's folder
    // while it starts; main loads this module only where nobody else can
    // write to that folder, and once started the paths are set again.
    const QStringList qt_plugins{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    QCoreApplication::setLibraryPaths(qt_plugins);
    // QApplication keeps a reference to argc for as long as it lives.
    static int application_argc;
    application_argc = argc;
    QApplication application(application_argc, argv);
    QCoreApplication::setLibraryPaths(qt_plugins);
    // Ties the window to res/zarvik.desktop (Wayland's app id), and so to its
    // icon. The window sets the program's icon once its first frame is drawn.
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvik"));

    zarvik::Form1 form;
    form.OutputFolder = output_folder;
    zarvik::DropWindow window(form);
    window.show();
    return QApplication::exec();
}
