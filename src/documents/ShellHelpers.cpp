#include "documents/ShellHelpers.h"

#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "documents/SaveFileWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void ShellLauncher::OpenUrl(const QUrl& url, HelperFailure failed)
{
    // The argument is an absolute path or a URL with a scheme, so it can
    // never be taken for an option.
    const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    StartHelperProgram(QStringLiteral("xdg-open"), {argument}, std::move(failed));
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

namespace {

// What the user is told when the opener failed on url.
QString OpenFailureText(const QUrl& url, const QString& why)
{
    QString what;
    if (url.isLocalFile()) {
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        what = QFileInfo(url.toLocalFile()).isDir() ? QStringLiteral("The folder %1 could not be opened.").arg(path)
                                                     : QStringLiteral("The file %1 could not be opened.").arg(path);
    } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        what = QStringLiteral("The web page %1 could not be opened in a browser.").arg(url.toString(QUrl::FullyEncoded));
    } else {
        what = QStringLiteral("%1 could not be opened.").arg(url.toString());
    }
    return what + u'\n' + why;
}

} // namespace

bool ShellOpen(const QString& target)
{
    const QUrl url = ShellTargetUrl(target);
    if (url.isEmpty() || !url.isValid())
        return false;
    CurrentShellLauncher().OpenUrl(url, [url](const QString& why) {
        ShowPrompt(OpenFailureText(url, why), QStringLiteral("Notice"), PromptIcon::Warning);
    });
    return true;
}

// ---------------------------------------------------------------- the desktop trash

namespace {

bool Fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// A folder of the trash, made (mode 0700) when missing; false when it is
// not a real folder afterwards.
bool EnsureTrashFolder(const QString& folder, QString* why)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return Fail(why, QStringLiteral("the trash folder %1 cannot be made (%2)")
                             .arg(QDir::toNativeSeparators(folder), SystemErrorText(errno)));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(why, QStringLiteral("the trash folder %1 is not a folder").arg(QDir::toNativeSeparators(folder)));
    return true;
}

// A trash folder with its "files" and "info" folders, on device dev.
bool UsableTrash(const QString& trash, dev_t dev, QString* why)
{
    if (!EnsureTrashFolder(trash, why) || !EnsureTrashFolder(trash + QStringLiteral("/files"), why) ||
        !EnsureTrashFolder(trash + QStringLiteral("/info"), why))
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(trash).constData(), &st) != 0 || st.st_dev != dev)
        return Fail(why, QStringLiteral("there is no trash on its file system"));
    return true;
}

// The top folder of the file system that holds folder (canonical path).
QString TopFolder(const QString& folder, dev_t dev)
{
    QString top = folder;
    while (top != QLatin1String("/")) {
        const QString parent = QFileInfo(top).path();
        struct stat st {};
        if (::stat(QFile::encodeName(parent).constData(), &st) != 0 || st.st_dev != dev)
            break;
        top = parent;
    }
    return top;
}

// The trash for a file on device dev in the (canonical) folder.
QString TrashFor(const QString& folder, dev_t dev, QString* why)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) {
        struct stat st {};
        MakeWritableFolder(data); // never the home folder itself
        if (::stat(QFile::encodeName(data).constData(), &st) == 0 && st.st_dev == dev) {
            const QString home = data + QStringLiteral("/Trash");
            return UsableTrash(home, dev, why) ? home : QString();
        }
    }
    const QString top = TopFolder(folder, dev);
    const QString uid = QString::number(::getuid());
    const QString topTrash = (top == QLatin1String("/") ? QString() : top) + QStringLiteral("/.Trash");
    struct stat st {};
    // An administrator's shared trash: a real folder with the sticky bit.
    if (::lstat(QFile::encodeName(topTrash).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        QString ignored;
        if (UsableTrash(topTrash + QLatin1Char('/') + uid, dev, &ignored))
            return topTrash + QLatin1Char('/') + uid;
    }
    const QString own = topTrash + QLatin1Char('-') + uid;
    if (!UsableTrash(own, dev, why))
        return QString();
    if (::lstat(QFile::encodeName(own).constData(), &st) != 0 || st.st_uid != ::getuid()) {
        Fail(why, QStringLiteral("the trash folder %1 is not yours").arg(QDir::toNativeSeparators(own)));
        return QString();
    }
    return own;
}

} // namespace

QString DesktopTrashFor(const QString& folder, QString* why)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    struct stat st {};
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &st) != 0) {
        Fail(why, SystemErrorText(canonical.isEmpty() ? ENOENT : errno));
        return QString();
    }
    return TrashFor(canonical, st.st_dev, why);
}

QByteArray TrashInfoText(const QString& originalPath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") +
           QUrl::toPercentEncoding(QFileInfo(originalPath).absoluteFilePath(), "/") +
           QByteArrayLiteral("\nDeletionDate=") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
           QByteArrayLiteral("\n");
}
