// Test entry point for suites that need a Qt application object.
#include <gtest/gtest.h>

#if defined(GRINVALE_TEST_EDITOR_APP)
// The editor's suites run under the program's own application object.
#include "editor/GrinvaleApplication.h"
using TestApplication = GrinvaleApplication;
#elif defined(GRINVALE_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
