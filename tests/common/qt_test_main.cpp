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

#include "common/ApplicationStateGuard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Puts application-wide state back after every test, so that the tests of
// one program pass the same whether they run together or one at a time.
class RestoreApplicationState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { guard_ = std::make_unique<ApplicationStateGuard>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { guard_.reset(); }
    std::unique_ptr<ApplicationStateGuard> guard_;
};

} // namespace

int main(int argc, char** argv)
{
    // Each run keeps to a home of its own: settings, file dialog history,
    // the desktop trash and the runtime folder never reach the developer's.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const auto place = [&](const char* variable, const QString& folder) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    };
    place("HOME", home.path());
    place("XDG_CONFIG_HOME", home.path() + QStringLiteral("/.config"));
    place("XDG_DATA_HOME", home.path() + QStringLiteral("/.local/share"));
    place("XDG_CACHE_HOME", home.path() + QStringLiteral("/.cache"));
    place("XDG_STATE_HOME", home.path() + QStringLiteral("/.local/state"));
    place("XDG_RUNTIME_DIR", home.path() + QStringLiteral("/run"));
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreApplicationState);
    return RUN_ALL_TESTS();
}
