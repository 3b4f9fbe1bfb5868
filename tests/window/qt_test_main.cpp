// GoogleTest main for tests that need a QApplication. CTest runs them on the
// offscreen platform; a run by hand gets it too unless told otherwise.

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The offscreen platform says so each time a window asks for something it
// cannot do (raise a tooltip, hint a dialog's size); that is not the program's
// output, which the tests compare line for line.
QtMessageHandler toolkit_handler = nullptr;
void without_offscreen_notices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    toolkit_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    toolkit_handler = qInstallMessageHandler(without_offscreen_notices);
    // The tests close windows and go on; quitting is the module's business.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
