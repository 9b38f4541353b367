// Runs the window tests inside one QApplication on Qt's offscreen platform,
// unless the caller chose a platform.
#include "desktop.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's file dialog keeps its folders and column widths in the user's
    // configuration: the tests start from none and leave none behind.
    const QTemporaryDir configuration;
    if (configuration.isValid())
        qputenv("XDG_CONFIG_HOME", configuration.path().toLocal8Bit());
    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
