/*
 * Turns an endpoint key into an address and hands it to the desktop.
 */
#include "output/WebLinks.h"

#include "documents/Endpoints.h"
#include "documents/Prompt.h"
#include "documents/ShellHelpers.h"

bool OpenEndpointAddress(const QString& key)
{
    const QString address = endpoints::ReadWebAddressOrReport(key);
    // The reading call has already told the user, so no second message follows.
    if (address.isEmpty())
        return false;
    if (ShellOpen(address))
        return true;
    ShowPrompt(QStringLiteral("The address \"%1\" could not be opened.").arg(address), QStringLiteral("Notice"),
               PromptIcon::Warning);
    return false;
}

void OpenHomePage() { OpenEndpointAddress(QLatin1String(endpoints::kHomePageAddress)); }
