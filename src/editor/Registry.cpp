/*
 * Keeps named text values in an INI file through QSettings, and ties a file extension to the
 * program by writing a MIME package, a desktop entry and two icons below a data folder.
 * RegisterFileTypeForUser builds the texts and passes them to WriteIfChanged, whose changed flags
 * decide whether RefreshDatabase runs a helper through RunRegistryTool. The MIME package comes
 * first, and the desktop entry that refers to its type is written only when that succeeded. A
 * refresh that fails leaves a marker file, so a later registration tries again even if no file
 * changed.
 */
#include "editor/Registry.h"

#include "documents/ProgramResources.h"
#include "documents/ProjectDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

// Blocks the calling thread until the helper ends, for up to 15 seconds and about one more after a
// kill. A helper that is not installed counts as a failure like any other.
std::function<bool(const QString&, const QStringList&)> RunRegistryTool = [](const QString& program,
                                                                             const QStringList& arguments) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return false;
    // Run to the end, so that a refresh that failed is known and tried again.
    QProcess process;
    // The helper's output goes straight to this program's own output and error streams instead of
    // being collected in the QProcess.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(found, arguments);
    // False here means a timeout or a helper that could not start; both take the same way out.
    if (!process.waitForFinished(15000)) {
        process.kill();
        // Gives the killed process time to end before the QProcess object is destroyed.
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
};

QString ProgramSettingsFile()
{
    // GenericConfigLocation does not include the application's name, so the program's folder is
    // spelled out and the path does not depend on the names set in QApplication.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Grinvale/Grinvale.conf";
}

QString RegReadString(const QString& settingsFile, const QString& valueName)
{
    if (settingsFile.isEmpty() || !QFileInfo(settingsFile).isFile())
        return QString();
    QSettings settings(settingsFile, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return QString();
    // A missing value gives an invalid QVariant and so an empty string; callers cannot tell it
    // from a stored empty text or an unreadable file.
    return settings.value(valueName).toString();
}

bool RegWriteString(const QString& settingsFile, const QString& valueName, const QString& text)
{
    // MakeWritableFolder answers with an empty text when the folder can be used; any other answer
    // ends the write here.
    if (settingsFile.isEmpty() || !MakeWritableFolder(QFileInfo(settingsFile).absolutePath()).isEmpty())
        return false;
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(valueName, text);
    // Writes to disk now, so that status() covers the write itself. Left to the destructor, a
    // failure would go unnoticed.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString MakeInstallGuid(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Chained arg calls are fine here because the inserted values are numbers and cannot contain a
    // place marker that a later call would fill.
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
    // The dot is optional and case is ignored: ".GRVP" and "grvp" give the same type.
    QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
    return "application/x-grinvale-" + ext.toLower();
}

// Escapes in a fixed order: shell-like quoting, then percent signs, then the string escaping of
// the desktop file. The path /opt/my $app is first quoted as "/opt/my \$app" and ends as "/opt/my
// \\$app" %f.
QString DesktopExecLine(const QString& programPath)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty path is quoted too, so it remains an argument of its own instead of vanishing.
    bool needsQuotes = programPath.isEmpty();
    for (QChar c : programPath)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString arg = programPath;
    if (needsQuotes) {
        QString quoted;
        for (QChar c : programPath) {
            // These four characters keep a special meaning inside double quotes and need a
            // backslash there.
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        arg = '"' + quoted + '"';
    }
    // A single percent sign would start a field code; doubled, it stands for itself.
    arg.replace('%', "%%");
    // The desktop entry's own escaping of string values.
    arg.replace('\\', "\\\\");
    // Added after the escaping, so that its percent sign stays single and the launcher replaces it
    // with the opened file.
    return arg + " %f";
}

namespace {

const QString kProgramIconName = QStringLiteral("grinvale");
const QString kIconSize = QStringLiteral("64x64"); // the size the icons are drawn at

// The icon name of a MIME type: its name with "-" for "/".
QString MimeIconName(const QString& mimeType)
{
    // A copy is needed because replace changes the string in place. For example,
    // application/x-grinvale-grvp becomes application-x-grinvale-grvp.
    QString name = mimeType;
    return name.replace('/', '-');
}

bool HasControlCharacters(const QString& s)
{
    // Tab and line breaks count as well: a line break inside a value would start a new line, and
    // so a new key, in the desktop entry.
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
    // A file that is missing or cannot be read goes on to the write, just like one with other
    // content.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    if (!MakeWritableFolder(QFileInfo(path).absolutePath()).isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        return false;
    // Set only after the commit, so a failed write never asks for a refresh on its own.
    changed = true;
    return true;
}

// Writes the picture of a resource to path unless it already holds it.
bool WriteResourceIfChanged(const QString& resource, const QString& path, bool& changed)
{
    // Cleared first, so the caller gets a defined answer even when the resource cannot be opened.
    changed = false;
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return WriteIfChanged(path, in.readAll(), changed);
}

// A database is refreshed when one of its files was written, or when an
// earlier refresh could not run (the helper was missing or failed): a marker
// beside the files remembers that until a refresh succeeds.
void RefreshDatabase(const QString& tool, const QString& folder, bool changed)
{
    const QString marker = folder + "/.grinvale-refresh-pending";
    if (!changed && !QFileInfo::exists(marker))
        return;
    // An empty RunRegistryTool is treated like a failed helper: the marker is written and the
    // refresh stays due.
    if (RunRegistryTool && RunRegistryTool(tool, {folder})) {
        QFile::remove(marker);
        return;
    }
    // Opening for writing creates the file; its existence is the whole message, so nothing is put
    // in it.
    QFile pending(marker);
    if (pending.open(QIODevice::WriteOnly))
        pending.close();
}

} // namespace

bool RegisterFileTypeForUser(const QString& dataRoot, const FileTypeAssociation& a)
{
    // The extension needs its dot and at least one more character. Control characters are refused
    // before anything is written, so a rejected call leaves no files.
    if (dataRoot.isEmpty() || a.extension.size() < 2 || HasControlCharacters(a.programPath) ||
        HasControlCharacters(a.typeName) || HasControlCharacters(a.description))
        return false;
    const QString mimeType = AssociationMimeType(a.extension);
    // Cuts the first character without looking at it, so callers must pass the extension with its
    // leading dot.
    QString ext = a.extension.mid(1).toLower();

    const QByteArray mimeXml = QStringLiteral(
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                   "  <mime-type type=\"%1\">\n"
                                   "    <comment>%2</comment>\n"
                                   "    <glob pattern=\"*.%3\"/>\n"
                                   "    <icon name=\"%4\"/>\n"
                                   "  </mime-type>\n"
                                   "</mime-info>\n")
                                   .arg(mimeType, XmlEscaped(a.description), XmlEscaped(ext), MimeIconName(mimeType))
                                   .toUtf8();
    // One arg call with all the texts replaces the markers in a single pass. With chained calls,
    // percent signs from the path could be taken for markers.
    const QByteArray desktop = QStringLiteral("[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=Grinvale\n"
                                              "Comment=%1\n"
                                              "Exec=%2\n"
                                              "Icon=%4\n"
                                              "MimeType=%3;\n"
                                              "Terminal=false\n"
                                              "NoDisplay=false\n")
                                   .arg(a.typeName, DesktopExecLine(a.programPath), mimeType, kProgramIconName)
                                   .toUtf8();

    // Icons of our own in the user's hicolor theme: the program's and the
    // project files'.
    InitProgramResources();
    const QString icons = dataRoot + "/icons/hicolor/" + kIconSize + "/";
    bool programIconChanged = false, projectIconChanged = false;
    // The second icon is not tried when the first fails. A failure here does not stop the
    // association; it only turns the final result to false.
    const bool iconsOk =
        WriteResourceIfChanged(":/pictures/programicon.png", icons + "apps/" + kProgramIconName + ".png",
                               programIconChanged) &&
        WriteResourceIfChanged(":/pictures/projecticon.png", icons + "mimetypes/" + MimeIconName(mimeType) + ".png",
                               projectIconChanged);

    bool mimeChanged = false, desktopChanged = false;
    const bool mimeOk = WriteIfChanged(dataRoot + "/mime/packages/grinvale-" + ext + ".xml", mimeXml, mimeChanged);
    const bool desktopOk =
        mimeOk && WriteIfChanged(dataRoot + "/applications/grinvale.desktop", desktop, desktopChanged);
    // The files' icon belongs to the MIME type and counts as a change of the MIME database; the
    // program's icon counts for the desktop database below.
    if (mimeOk)
        RefreshDatabase("update-mime-database", dataRoot + "/mime", mimeChanged || projectIconChanged);
    if (desktopOk)
        RefreshDatabase("update-desktop-database", dataRoot + "/applications", desktopChanged || programIconChanged);
    // Covers the files only: a failed refresh is remembered by its marker and does not make the
    // result false.
    return mimeOk && desktopOk && iconsOk;
}
