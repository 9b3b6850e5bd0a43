/*
 * Decides where the program keeps its documents and application data, prepares those folders and
 * fills them with the shipped files. ResolveDataRoots derives two roots from the program's path,
 * SetUpProjectDir stores them with the library names in a TProjectDir, and PrepareDataRoots and
 * InstallShippedFiles read them from there, so the object must be filled before either is called.
 * The home folder is looked up through HOME, so SetHomeFromAccountWhenUnset affects only lookups
 * made after it. The folder helpers show nothing themselves: they hand failures back as text or as
 * lists of paths.
 */
#include "documents/ProjectDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TProjectDir* TheProjectDir = nullptr;

TProjectDir::TProjectDir()
    : Version(QStringLiteral("1.72")), BuildDate(QStringLiteral("Sep 15, 2014"))
{
}

TProjectDir::~TProjectDir() = default;

// The three library paths are joined afresh on each call, so a later change of the root or of a
// name takes effect at once.
QString TProjectDir::GetTemplatesDir() const { return DocumentsDir + u'/' + TemplatesName; }
QString TProjectDir::GetPhotosDir() const { return DocumentsDir + u'/' + PhotosName; }
QString TProjectDir::GetSamplesDir() const { return DocumentsDir + u'/' + SamplesName; }

void TProjectDir::SetDocumentsDir(const QString& dir) { DocumentsDir = dir; }
void TProjectDir::SetAppDataDir(const QString& dir) { AppDataDir = dir; }
void TProjectDir::SetTemplatesName(const QString& name) { TemplatesName = name; }
void TProjectDir::SetPhotosName(const QString& name) { PhotosName = name; }
void TProjectDir::SetSamplesName(const QString& name) { SamplesName = name; }

TProjectDir& ProjectDir()
{
    if (!TheProjectDir)
        TheProjectDir = new TProjectDir;
    return *TheProjectDir;
}

void DeleteProjectDir()
{
    // Deleting null does nothing, so this may run before first use. With the pointer cleared, a
    // later ProjectDir() builds a new instance with empty roots, which needs SetUpProjectDir
    // again.
    delete TheProjectDir;
    TheProjectDir = nullptr;
}

DataRoots ResolveDataRoots(const QString& programFilePath)
{
    const QFileInfo program(programFilePath);
    // Only the last extension is dropped and case is ignored: "Project1.exe" matches,
    // "project1.2.exe" gives "project1.2" and does not.
    if (program.completeBaseName().compare(QLatin1String("project1"), Qt::CaseInsensitive) == 0) {
        const QString own = program.absolutePath();
        return {own, own};
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Cleaning removes a trailing slash first, so "/home/a/Documents/" becomes
    // "/home/a/Documents/Grinvale" without a doubled separator.
    return {QDir::cleanPath(documents) + QStringLiteral("/Grinvale"), QDir::cleanPath(data) + QStringLiteral("/Grinvale")};
}

QString AccountHomeFolder()
{
    // The system may answer -1 for "no fixed limit". The value is only a first guess at the buffer
    // size, which the loop below enlarges.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(std::size_t(size), '\0');
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r returns its error number instead of setting errno; ERANGE means the buffer was
    // too small. From 16384 bytes, six doublings reach the 1048576 at which the loop gives up.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // found stays null both when the account has no entry and when the lookup failed, so the
    // caller sees an empty path for either.
    if (!found || !found->pw_dir || !*found->pw_dir)
        return QString();
    // pw_dir points into buffer, which ends with this function, so the path is converted to a
    // QString of its own here.
    return QFile::decodeName(found->pw_dir);
}

bool SetHomeFromAccountWhenUnset()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return false;
    const QString account = AccountHomeFolder();
    if (account.isEmpty())
        return false;
    // The overwrite flag must be 1: HOME may exist as an empty string, and with 0 setenv would
    // report success and leave it empty.
    return setenv("HOME", QFile::encodeName(account).constData(), 1) == 0;
}

bool IsWritableFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // Creating a file in a folder takes both write and search permission. stat follows links, so a
    // link to a folder counts as one. access comes last so that its errno can explain a refusal to
    // MakeWritableFolder.
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.constData(), W_OK | X_OK) == 0;
}

QString MakeWritableFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QString shown = QDir::toNativeSeparators(clean);
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    const auto why = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    // An absolute path splits into an empty first part: "/a/b" gives "", "a", "b", and path grows
    // through "", "/a" and "/a/b".
    const QStringList parts = clean.split(u'/');
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += u'/';
        path += parts[i];
        // Existing folders are passed over before the home test, so that test stops the walk only
        // at a folder that is really missing.
        if (path.isEmpty() || QFileInfo(path).isDir())
            continue;
        // The home folder is the system's to make, and so is every folder
        // above it.
        if (home == path || home.startsWith(path + u'/'))
            return QStringLiteral("The home folder %1 does not exist.").arg(QDir::toNativeSeparators(home));
        // EEXIST is let through because another process may have made the folder since the check.
        // If a plain file holds the name instead, the next mkdir or the test after the loop
        // reports it.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("The folder %1 could not be made (%2).").arg(shown, why(errno));
    }
    if (!QFileInfo(clean).isDir())
        return QStringLiteral("The folder %1 could not be made (%2).").arg(shown, why(ENOTDIR));
    if (!IsWritableFolder(clean))
        return QStringLiteral("The folder %1 cannot be written to (%2).").arg(shown, why(errno));
    return QString();
}

bool HomeFolderMissing() { return !QFileInfo(QDir::homePath()).isDir(); }

void KeepQtSettingsOutOfMissingHome()
{
    if (!HomeFolderMissing())
        return;
    // Below a file no folder can be made, not even by root: writes fail
    // quietly and reads find nothing.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

QString PrepareDataRoots(const TProjectDir& dir, QStringList* unusable)
{
    QStringList lines;
    QStringList seen;
    // Both roots are the same folder in a development build; seen keeps it from being tried and
    // reported twice.
    for (const QString& root : {dir.DocumentsDir, dir.AppDataDir}) {
        if (root.isEmpty() || seen.contains(root))
            continue;
        seen << root;
        const QString failure = MakeWritableFolder(root);
        if (failure.isEmpty())
            continue;
        if (unusable)
            unusable->append(root);
        // Two roots below the same missing home fail with identical text, which is shown once,
        // while unusable still receives both roots.
        if (!lines.contains(failure))
            lines << failure;
    }
    if (lines.isEmpty())
        return QString();
    lines << QString() << QStringLiteral("Settings, recent projects and library pictures cannot be kept there.");
    return lines.join(u'\n');
}

void SetUpProjectDir(TProjectDir& dir, const DataRoots& roots)
{
    dir.SetTemplatesName(QStringLiteral("Templates"));
    dir.SetPhotosName(QStringLiteral("Photos"));
    dir.SetSamplesName(QStringLiteral("Samples"));
    dir.SetDocumentsDir(roots.documents);
    dir.SetAppDataDir(roots.appData);
}

QString ShippedFilesDir(const QString& programDir)
{
    // The ".." is resolved in the text alone: "/opt/g/bin" leads to "/opt/g/share/grinvale".
    const QString share = QDir::cleanPath(programDir + QStringLiteral("/../share/grinvale"));
    return QFileInfo(share).isDir() ? share : QString();
}

namespace {

bool MakeFolder(const QString& path, QStringList* failures)
{
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    if (failures)
        failures->append(path);
    return false;
}

} // namespace

bool CopyMissingFiles(const QString& from, const QString& to, QStringList* failures)
{
    const QDir source(from);
    // A missing source counts as success, and the destination folder is then not created.
    if (!source.exists())
        return true;
    bool ok = MakeFolder(to, failures);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // The path relative to the source is kept: with from "/s" and to "/d", "/s/a/b.png" goes
        // to "/d/a/b.png".
        const QString target = to + u'/' + source.relativeFilePath(info.filePath());
        if (info.isDir()) {
            // MakeFolder stands before ok so that it still runs after an earlier failure; the
            // other way round, && would skip it.
            ok = MakeFolder(target, failures) && ok;
            continue;
        }
        // exists() follows links and is false for a dangling one, so the link test is needed to
        // leave such a link alone.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(info.filePath(), target)) {
            if (failures)
                failures->append(target);
            ok = false;
            continue;
        }
        // Copies of read-only shipped files must stay changeable by the user.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    return ok;
}

bool InstallShippedFiles(const QString& shareDir, const TProjectDir& dir, QStringList* failures)
{
    // Both roots are made before the share folder is looked at, so they are created even when
    // there is nothing to copy.
    bool ok = MakeFolder(dir.DocumentsDir, failures);
    ok = MakeFolder(dir.AppDataDir, failures) && ok;
    if (shareDir.isEmpty() || !QFileInfo(shareDir).isDir())
        return ok;
    const QDir share(shareDir);
    const QStringList entries = share.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot |
                                                QDir::NoSymLinks);
    for (const QString& name : entries) {
        const QString source = share.filePath(name);
        const bool isDir = QFileInfo(source).isDir();
        // Stays empty unless the entry is a folder named exactly, case included, like one of the
        // libraries; empty sends the entry to the app-data root.
        QString library;
        if (isDir && name == dir.SamplesName)
            library = dir.GetSamplesDir();
        else if (isDir && name == dir.TemplatesName)
            library = dir.GetTemplatesDir();
        else if (isDir && name == dir.PhotosName)
            library = dir.GetPhotosDir();
        if (!library.isEmpty()) {
            // The libraries are the user's own: seed them once, when they do not
            // exist yet, so that a shipped picture the user deleted stays deleted.
            if (!QFileInfo::exists(library))
                ok = CopyMissingFiles(source, library, failures) && ok;
        } else if (isDir) {
            // Unlike the libraries, these folders are topped up on each run, so a shipped file
            // deleted here comes back.
            ok = CopyMissingFiles(source, dir.AppDataDir + u'/' + name, failures) && ok;
        } else {
            const QString target = dir.AppDataDir + u'/' + name;
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                continue;
            if (!QFile::copy(source, target)) {
                if (failures)
                    failures->append(target);
                ok = false;
                continue;
            }
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
    }
    return ok;
}
