#include "documents/ProjectDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TProjectDir* TheProjectDir = nullptr;

TProjectDir::TProjectDir()
    : Version(QStringLiteral("1.72")), BuildDate(QStringLiteral("Sep 15, 2014"))
{
}

TProjectDir::~TProjectDir() = default;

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
    delete TheProjectDir;
    TheProjectDir = nullptr;
}

DataRoots ResolveDataRoots(const QString& programFilePath)
{
    const QFileInfo program(programFilePath);
    if (program.completeBaseName().compare(QLatin1String("project1"), Qt::CaseInsensitive) == 0) {
        const QString own = program.absolutePath();
        return {own, own};
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {QDir::cleanPath(documents) + QStringLiteral("/Grinvale"), QDir::cleanPath(data) + QStringLiteral("/Grinvale")};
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
    if (!source.exists())
        return true;
    bool ok = MakeFolder(to, failures);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString target = to + u'/' + source.relativeFilePath(info.filePath());
        if (info.isDir()) {
            ok = MakeFolder(target, failures) && ok;
            continue;
        }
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
