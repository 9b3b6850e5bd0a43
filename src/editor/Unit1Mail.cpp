// TForm1: mail - the picture to friends, and questions and bug reports to
// the support address.
#include "editor/Unit1.h"

#include "documents/Endpoints.h"
#include "documents/Mail.h"
#include "documents/ProjectDir.h"

#include <QToolButton>

namespace {

// A mail to the support address with subject; none when the address is not
// set (the user has been told).
QStringList SupportMail(const QString& subject)
{
    const QString to = endpoints::ReadOrReport(QLatin1String(endpoints::kSupportMailAddress));
    if (to.isEmpty())
        return {};
    QStringList list;
    SetMailListValue(list, QStringLiteral("To"), to);
    SetMailListValue(list, QStringLiteral("Subject"), subject);
    return list;
}

} // namespace

int TForm1::SendMail(QWidget* window, const QStringList& list)
{
    Q_UNUSED(window);
    return SendMailList(list);
}

void TForm1::StartMail(QWidget* window, const std::function<QStringList()>& makeMail)
{
    MailGate.Run([&] {
        const QStringList list = makeMail();
        if (!list.isEmpty())
            SendMail(window, list);
    });
}

void TForm1::sBitBtn6Click()
{
    if (!IsTemplateLoaded() || !ProjectDirRef)
        return;
    StartMail(this, [this] {
        const QString path = ProjectDirRef->AppDataDir + QStringLiteral("/mail.jpg");
        if (!SavePictureToFile(path))
            return QStringList();
        QStringList list;
        // The subject is only a greeting: without it the mail still goes.
        SetMailListValue(list, QStringLiteral("Subject"),
                         endpoints::ReadOrReport(QLatin1String(endpoints::kMakerWebAddress)));
        SetMailListValue(list, QStringLiteral("Attachment0"), path);
        return list;
    });
}

void TForm1::sSpeedButton16Click()
{
    StartMail(this, [] { return SupportMail(QStringLiteral("I have some suggestions")); });
}

void TForm1::Reportabug1Click()
{
    StartMail(this, [] { return SupportMail(QStringLiteral("I find a bug!")); });
}
