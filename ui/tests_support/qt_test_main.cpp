// GoogleTest main for window tests: one QApplication, offscreen unless told,
// but on Windows its own platform, the only one a static Qt there carries.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
