#pragma once
// Application-wide state that a test may change, put back when the guard
// goes: whether closing the last window ends the program (a main window
// turns that off for good), the working folder, the default locale and the
// home and data folders of the environment. The test main keeps one guard
// around every test, so a test run after others in the same program starts
// as it would alone.

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <utility>

class ApplicationStateGuard {
public:
    ApplicationStateGuard()
        : quitOnLastWindowClosed_(QGuiApplication::quitOnLastWindowClosed()),
          workingFolder_(QDir::currentPath())
    {
        for (std::size_t i = 0; i < kVariables.size(); ++i)
            if (qEnvironmentVariableIsSet(kVariables[i]))
                environment_[i] = qgetenv(kVariables[i]);
    }
    ~ApplicationStateGuard()
    {
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
        QDir::setCurrent(workingFolder_);
        QLocale::setDefault(locale_);
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            if (environment_[i])
                qputenv(kVariables[i], *environment_[i]);
            else
                qunsetenv(kVariables[i]);
        }
    }
    ApplicationStateGuard(const ApplicationStateGuard&) = delete;
    ApplicationStateGuard& operator=(const ApplicationStateGuard&) = delete;

private:
    static constexpr std::array<const char*, 6> kVariables = {
        "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

    bool quitOnLastWindowClosed_;
    QString workingFolder_;
    QLocale locale_;
    std::array<std::optional<QByteArray>, kVariables.size()> environment_;
};
