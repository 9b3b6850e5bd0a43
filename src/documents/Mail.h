#pragma once
// Mail goes through the user's own mail client: a Name=Value list becomes one
// "xdg-email" call that opens the client's compose window.
//
// The list's lines are "Name=Value". Names compare without regard to case and
// the first matching line counts; an empty value counts as absent.
//   To            the one recipient (absent: the user adds one)
//   Subject       the subject line
//   Body          the message text
//   Attachment0, Attachment1, ...  files to attach, counted up to the first
//                 number that is absent
//
// The program is started with an argument list, never through a shell:
//   xdg-email [--subject S] [--body B] [--attach F]... [address]
// Every attachment is first copied into a new folder of its own, so a file
// saved again later (such as "mail.jpg") cannot change a mail the user is
// still writing.

#include "documents/HelperProgram.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The value of name in a mail list; empty when absent.
QString MailListValue(const QStringList& list, const QString& name);
// Sets name to value: replaces the first line of that name, or appends one;
// an empty value removes the line.
void SetMailListValue(QStringList& list, const QString& name, const QString& value);
// The attachment paths "Attachment0" ... in number order.
QStringList MailListAttachments(const QStringList& list);

// A recipient that xdg-email takes as a plain address: it holds an "@", no
// blank or control character, and does not begin with "-" (an option) or
// "mailto:" (a whole mail address with fields of its own).
bool IsPlainMailAddress(const QString& address);

// The arguments of the xdg-email call, in the order above.
QStringList XdgEmailArguments(const QString& to, const QString& subject, const QString& body,
                              const QStringList& attachments);

// How the mail program is found and started; replaceable so tests start nothing.
class MailLauncher {
public:
    virtual ~MailLauncher() = default;
    // The full path of program on the PATH, or empty.
    virtual QString FindProgram(const QString& program);
    // Starts program with arguments and returns at once; failed is called
    // later when it cannot start or fails (see HelperProgram.h).
    virtual void Start(const QString& program, const QStringList& arguments, HelperFailure failed);
};

// The launcher in use (never null).
MailLauncher& CurrentMailLauncher();
// Installs launcher (not owned); nullptr restores the system one.
void SetMailLauncher(MailLauncher* launcher);

// Result codes of SendMailList (the numbers of the mail interface the
// callers were written for: 0 success, 2 failure).
enum MailResult : int { kMailSuccess = 0, kMailFailure = 2 };

// Sends the mail list through the current launcher. A failure found before
// the mail program is started (a recipient that is no plain address, an
// attachment that cannot be copied, no "xdg-email" on the PATH) is told to
// the user through the prompter and gives kMailFailure. A mail program that
// then cannot start or fails (no mail client set up) is told later, from the
// event loop, with why and what the user can do by hand: where each file to
// attach lies and the recipient.
int SendMailList(const QStringList& list);

// The folder that receives the attachment copies of one mail, made anew for
// every mail under the system's temporary folder; empty when it cannot be made.
QString MakeMailAttachmentFolder();

// Removes the attachment folders of earlier mails that no mail client needs
// any more: the user's own folders made by MakeMailAttachmentFolder in
// tempFolder that were last changed more than a day before now. Links are
// never followed. Runs at start and before every mail with attachments.
void RemoveOldMailAttachmentFolders(const QString& tempFolder, const QDateTime& now);
void RemoveOldMailAttachmentFolders();
