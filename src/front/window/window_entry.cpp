// The window module's one entry point, looked up by main with dlsym: it is
// where Qt starts, so a command-line run never loads it. Beside it, the build
// the module comes from, which main checks first.

#include <QApplication>
#include <QIcon>

#include "front/build_identity.h"
#include "front/form1.h"
#include "front/window/artwork.h"
#include "front/window/drop_window.h"

extern "C" {
extern __attribute__((visibility("default"))) const char zarvik_window_build_identity[] = ZARVIK_BUILD_IDENTITY;
}

extern "C" __attribute__((visibility("default"))) int zarvik_run_window(zarvik::Form1* form, int argc, char** argv) {
    // QApplication keeps a reference to argc for as long as it lives.
    static int application_argc;
    application_argc = argc;
    QApplication application(application_argc, argv);
    // Ties the window to res/zarvik.desktop (Wayland's app id), and so to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvik"));
    QApplication::setWindowIcon(zarvik::application_icon());

    zarvik::DropWindow window(*form);
    window.show();
    return QApplication::exec();
}
