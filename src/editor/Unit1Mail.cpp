// TForm1: mail - the picture to friends, and questions and bug reports to
// the support address.
#include "editor/Unit1.h"

#include "documents/Endpoints.h"
#include "documents/Mail.h"
#include "documents/ProjectDir.h"

#include <QToolButton>

namespace {

// A mail to the support address with subject; nothing when the address is
// not set (the user has been told).
void SendSupportMail(TForm1& form, const QString& subject)
{
    const QString to = endpoints::ReadOrReport(QLatin1String(endpoints::kSupportMailAddress));
    if (to.isEmpty())
        return;
    QStringList list;
    SetMailListValue(list, QStringLiteral("To"), to);
    SetMailListValue(list, QStringLiteral("Subject"), subject);
    form.SendMail(&form, list);
}

} // namespace

int TForm1::SendMail(QWidget* window, const QStringList& list)
{
    Q_UNUSED(window);
    return SendMailList(list);
}

void TForm1::sBitBtn6Click()
{
    if (!IsTemplateLoaded() || !ProjectDirRef)
        return;
    MailGate.Run([this] {
        const QString path = ProjectDirRef->AppDataDir + QStringLiteral("/mail.jpg");
        if (!SavePictureToFile(path))
            return;
        QStringList list;
        // The subject is only a greeting: without it the mail still goes.
        SetMailListValue(list, QStringLiteral("Subject"),
                         endpoints::ReadOrReport(QLatin1String(endpoints::kMakerWebAddress)));
        SetMailListValue(list, QStringLiteral("Attachment0"), path);
        SendMail(this, list);
    });
}

void TForm1::sSpeedButton16Click()
{
    MailGate.Run([this] { SendSupportMail(*this, QStringLiteral("I have some suggestions")); });
}

void TForm1::Reportabug1Click()
{
    MailGate.Run([this] { SendSupportMail(*this, QStringLiteral("I find a bug!")); });
}
