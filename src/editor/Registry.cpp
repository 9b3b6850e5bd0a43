#include "editor/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

std::function<void(const QString&, const QStringList&)> RunRegistryTool = [](const QString& program,
                                                                             const QStringList& arguments) {
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty())
        QProcess::startDetached(found, arguments);
};

QString ProgramSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Grinvale/Grinvale.conf";
}

QString RegReadString(const QString& settingsFile, const QString& valueName)
{
    if (settingsFile.isEmpty() || !QFileInfo(settingsFile).isFile())
        return QString();
    QSettings settings(settingsFile, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return QString();
    return settings.value(valueName).toString();
}

bool RegWriteString(const QString& settingsFile, const QString& valueName, const QString& text)
{
    if (settingsFile.isEmpty() || !QDir().mkpath(QFileInfo(settingsFile).absolutePath()))
        return false;
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(valueName, text);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString MakeInstallGuid(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QStringLiteral("%1_%2_%3_%4_%5_%6_%7")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .arg(t.msec());
}

QString AssociationMimeType(const QString& extension)
{
    QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
    return "application/x-grinvale-" + ext.toLower();
}

QString DesktopExecLine(const QString& programPath)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = programPath.isEmpty();
    for (QChar c : programPath)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString arg = programPath;
    if (needsQuotes) {
        QString quoted;
        for (QChar c : programPath) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        arg = '"' + quoted + '"';
    }
    arg.replace('%', "%%");
    // The desktop entry's own escaping of string values.
    arg.replace('\\', "\\\\");
    return arg + " %f";
}

namespace {

bool HasControlCharacters(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

QString XmlEscaped(const QString& s) { return s.toHtmlEscaped(); }

// Writes content to path unless the file already holds exactly that.
// changed receives whether a write happened.
bool WriteIfChanged(const QString& path, const QByteArray& content, bool& changed)
{
    changed = false;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        return false;
    changed = true;
    return true;
}

} // namespace

bool RegisterFileTypeForUser(const QString& dataRoot, const FileTypeAssociation& a)
{
    if (dataRoot.isEmpty() || a.extension.size() < 2 || HasControlCharacters(a.programPath) ||
        HasControlCharacters(a.typeName) || HasControlCharacters(a.description))
        return false;
    const QString mimeType = AssociationMimeType(a.extension);
    QString ext = a.extension.mid(1).toLower();

    const QByteArray mimeXml = QStringLiteral(
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                   "  <mime-type type=\"%1\">\n"
                                   "    <comment>%2</comment>\n"
                                   "    <glob pattern=\"*.%3\"/>\n"
                                   "  </mime-type>\n"
                                   "</mime-info>\n")
                                   .arg(mimeType, XmlEscaped(a.description), XmlEscaped(ext))
                                   .toUtf8();
    const QByteArray desktop = QStringLiteral("[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=Grinvale\n"
                                              "Comment=%1\n"
                                              "Exec=%2\n"
                                              "MimeType=%3;\n"
                                              "Terminal=false\n"
                                              "NoDisplay=false\n")
                                   .arg(a.typeName, DesktopExecLine(a.programPath), mimeType)
                                   .toUtf8();

    bool mimeChanged = false, desktopChanged = false;
    const bool mimeOk = WriteIfChanged(dataRoot + "/mime/packages/grinvale-" + ext + ".xml", mimeXml, mimeChanged);
    const bool desktopOk =
        mimeOk && WriteIfChanged(dataRoot + "/applications/grinvale.desktop", desktop, desktopChanged);
    if (mimeChanged && RunRegistryTool)
        RunRegistryTool("update-mime-database", {dataRoot + "/mime"});
    if (desktopChanged && RunRegistryTool)
        RunRegistryTool("update-desktop-database", {dataRoot + "/applications"});
    return mimeOk && desktopOk;
}
