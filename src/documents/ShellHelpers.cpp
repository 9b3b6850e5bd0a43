#include "documents/ShellHelpers.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

#include <atomic>

bool ShellLauncher::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool ShellLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

namespace {
ShellLauncher g_desktop;
std::atomic<ShellLauncher*> g_launcher{&g_desktop};
} // namespace

ShellLauncher& CurrentShellLauncher() { return *g_launcher.load(); }

void SetShellLauncher(ShellLauncher* launcher) { g_launcher.store(launcher ? launcher : &g_desktop); }

QUrl ShellTargetUrl(const QString& target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return QUrl();
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + t, QUrl::TolerantMode);
    // A scheme is at least two letters, so a Windows drive letter is no scheme.
    const QUrl url(t, QUrl::TolerantMode);
    if (url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(t))
        return url;
    return QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
}

bool ShellOpen(const QString& target)
{
    const QUrl url = ShellTargetUrl(target);
    if (url.isEmpty() || !url.isValid())
        return false;
    ShellLauncher& launcher = CurrentShellLauncher();
    if (launcher.OpenUrl(url))
        return true;
    // The argument is an absolute path or a URL with a scheme, so it can
    // never be taken for an option.
    const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    return launcher.StartDetached(QStringLiteral("xdg-open"), {argument});
}
