// GoogleTest main for tests that need a QApplication. CTest runs them on the
// offscreen platform; a run by hand gets it too unless told otherwise.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The tests close windows and go on; quitting is the module's business.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
