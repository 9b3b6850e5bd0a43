/*
 * Sends a mail described by a list of "Name=Value" lines through the desktop's mail helper.
 * SendMailList checks the address, looks up the helper, copies the attachments into a fresh
 * temporary folder and starts the helper with the copies as arguments. The lookup and the start go
 * through a replaceable MailLauncher. The copies must outlive the call, because the mail client
 * reads them later, so they are removed only on a failure or by a later mail with attachments that
 * finds them more than a day old.
 */
#include "documents/Mail.h"

#include "documents/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

#include <unistd.h>

namespace {

const char* const kMailProgram = "xdg-email";
const char* const kAttachmentFolderPrefix = "grinvale-mail-";

// The index of the first line named name, or -1.
qsizetype FindLine(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& line = list[i];
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" counts as a name with no value, so setting that name replaces the
        // line instead of adding a second one.
        const QString lineName = eq < 0 ? line : line.left(eq);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

MailLauncher g_system;
// Never null: SetMailLauncher puts g_system back when it is given null, so CurrentMailLauncher can
// dereference it unchecked.
std::atomic<MailLauncher*> g_launcher{&g_system};

void Report(const QString& text) { ShowPrompt(text, QStringLiteral("Notice"), PromptIcon::Warning); }

// Copies each attachment into folder, keeping its file name; a second file of
// the same name goes into a numbered subfolder. Empty on failure.
QStringList CopyAttachments(const QStringList& sources, const QString& folder, QString* failed)
{
    QStringList copies;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QFileInfo source(sources[i]);
        QString target = folder + u'/' + source.fileName();
        // QFile::copy does not overwrite, so a clash needs another place. With "/a/p.jpg" and
        // "/b/p.jpg" the second has i = 1 and becomes "1/p.jpg" inside folder, and the recipient
        // still sees the plain name.
        if (QFileInfo::exists(target)) {
            const QString sub = folder + u'/' + QString::number(i);
            QDir().mkpath(sub);
            target = sub + u'/' + source.fileName();
        }
        if (!source.isFile() || !QFile::copy(source.absoluteFilePath(), target)) {
            *failed = sources[i];
            // One failure gives up the whole set; files copied so far stay in folder for the
            // caller to remove.
            return {};
        }
        copies.append(QFileInfo(target).absoluteFilePath());
    }
    return copies;
}

// What the user is told when the mail program failed: why, and what they
// need to write the mail themselves.
QString MailFailureText(const QString& why, const QStringList& attachments, const QString& to)
{
    QStringList lines{QStringLiteral("The mail program could not open a new mail."), why};
    for (const QString& file : attachments) {
        const QFileInfo info(file);
        lines << QStringLiteral("The picture to attach, \"%1\", lies in the folder %2.")
                     .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
    }
    if (!to.isEmpty())
        lines << QStringLiteral("The mail is to go to %1.").arg(to);
    return lines.join(u'\n');
}

} // namespace

QString MailListValue(const QStringList& list, const QString& name)
{
    const qsizetype i = FindLine(list, name);
    if (i < 0)
        return QString();
    const qsizetype eq = list[i].indexOf(u'=');
    return eq < 0 ? QString() : list[i].mid(eq + 1);
}

void SetMailListValue(QStringList& list, const QString& name, const QString& value)
{
    const qsizetype i = FindLine(list, name);
    // An empty value removes the line, so for MailListValue an unset name and an emptied one look
    // the same.
    if (value.isEmpty()) {
        if (i >= 0)
            list.removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    if (i >= 0)
        list[i] = line;
    else
        list.append(line);
}

QStringList MailListAttachments(const QStringList& list)
{
    QStringList paths;
    // Numbering starts at 0 and ends at the first gap: with Attachment0 and Attachment2 only the
    // first is returned.
    for (int n = 0;; ++n) {
        const QString path = MailListValue(list, QStringLiteral("Attachment") + QString::number(n));
        if (path.isEmpty())
            return paths;
        paths.append(path);
    }
}

bool IsPlainMailAddress(const QString& address)
{
    // The address is passed on as a bare argument, where a leading "-" would read as an option.
    if (!address.contains(u'@') || address.startsWith(u'-') ||
        address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return false;
    for (QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QStringList XdgEmailArguments(const QString& to, const QString& subject, const QString& body,
                              const QStringList& attachments)
{
    QStringList args;
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    for (const QString& file : attachments)
        args << QStringLiteral("--attach") << file;
    // The address goes last, after all options and their values.
    if (!to.isEmpty())
        args << to;
    return args;
}

QString MailLauncher::FindProgram(const QString& program) { return QStandardPaths::findExecutable(program); }

void MailLauncher::Start(const QString& program, const QStringList& arguments, HelperFailure failed)
{
    StartHelperProgram(program, arguments, std::move(failed));
}

MailLauncher& CurrentMailLauncher() { return *g_launcher.load(); }

void SetMailLauncher(MailLauncher* launcher) { g_launcher.store(launcher ? launcher : &g_system); }

void RemoveOldMailAttachmentFolders(const QString& tempFolder, const QDateTime& now)
{
    const QDateTime before = now.addDays(-1);
    const QFileInfoList folders = QDir(tempFolder).entryInfoList(
        {QLatin1String(kAttachmentFolderPrefix) + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        // Other users may keep folders of the same prefix in a shared temporary folder, so only
        // those owned by this user are touched. Those changed within the last day are kept, since
        // a mail client may still be reading them.
        if (folder.ownerId() != ::getuid() || folder.lastModified() >= before)
            continue;
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

void RemoveOldMailAttachmentFolders()
{
    RemoveOldMailAttachmentFolders(QDir::tempPath(), QDateTime::currentDateTime());
}

QString MakeMailAttachmentFolder()
{
    QTemporaryDir dir(QDir::tempPath() + u'/' + QLatin1String(kAttachmentFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!dir.isValid())
        return QString();
    // The mail client reads the copies after we return; they stay.
    dir.setAutoRemove(false);
    // Without this the folder would be deleted when dir goes out of scope, before the caller could
    // put anything in it.
    return dir.path();
}

int SendMailList(const QStringList& list)
{
    const QString to = MailListValue(list, QStringLiteral("To"));
    // An empty address is allowed and simply leaves the recipient out of the arguments.
    if (!to.isEmpty() && !IsPlainMailAddress(to)) {
        Report(QStringLiteral("The mail address \"%1\" cannot be used.").arg(to));
        return kMailFailure;
    }
    MailLauncher& launcher = CurrentMailLauncher();
    const QString program = launcher.FindProgram(QLatin1String(kMailProgram));
    if (program.isEmpty()) {
        Report(QStringLiteral("No mail program was found.\n\"%1\" (package xdg-utils) is needed to send mail.")
                   .arg(QLatin1String(kMailProgram)));
        return kMailFailure;
    }

    QStringList copies;
    QString folder;
    // Copies no mail client will read are not left behind.
    auto dropCopies = [&folder] {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    };
    const QStringList attachments = MailListAttachments(list);
    if (!attachments.isEmpty()) {
        RemoveOldMailAttachmentFolders();
        folder = MakeMailAttachmentFolder();
        // Preset to the first attachment so that the message below names a file even when no
        // folder could be made and nothing was tried.
        QString failed = folder.isEmpty() ? attachments.first() : QString();
        if (!folder.isEmpty())
            copies = CopyAttachments(attachments, folder, &failed);
        // There is at least one attachment here and CopyAttachments returns either a copy for each
        // or nothing, so an empty list means failure.
        if (copies.isEmpty()) {
            dropCopies();
            Report(QStringLiteral("The file \"%1\" could not be attached.").arg(QDir::toNativeSeparators(failed)));
            return kMailFailure;
        }
    }

    const QStringList args = XdgEmailArguments(to, MailListValue(list, QStringLiteral("Subject")),
                                               MailListValue(list, QStringLiteral("Body")), copies);
    // The callback can run long after this function has returned, so it captures its values by
    // copy. It names the original attachments, because the copies are gone by the time the user
    // reads the message.
    launcher.Start(program, args, [folder, attachments, to](const QString& why) {
        // No mail client will read the copies; the user's own files stay.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        Report(MailFailureText(why, attachments, to));
    });
    // Success means that the helper was handed to the launcher, not that a mail was sent; a later
    // failure reaches the user only through the callback.
    return kMailSuccess;
}
