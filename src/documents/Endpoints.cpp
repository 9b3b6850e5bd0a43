/*
 * Looks addresses up in the settings file and filters them in layers: a plain read, a web-address
 * test on top, and variants that pass the result through one shared reporting step. An empty
 * string stands for failure throughout.
 */
#include "documents/Endpoints.h"

#include "documents/IniFile.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"

#include <QDir>
#include <QUrl>

namespace endpoints {

QString FilePath() { return ProjectDir().AppDataDir + u'/' + QLatin1String(kFileName); }

QString Read(const QString& key)
{
    const IniFile ini(FilePath());
    return ini.ReadString(QLatin1String(kSection), key, QString()).trimmed();
}

QString NotSetMessage(const QString& key)
{
    return QStringLiteral("The address \"%1\" is not set.\nPlease enter it in section [%2] of \"%3\".")
        .arg(key, QLatin1String(kSection), QDir::toNativeSeparators(FilePath()));
}

namespace {

QString Reported(const QString& key, const QString& value)
{
    // Shows the prompt before returning, so callers need no message of their own.
    if (value.isEmpty())
        ShowPrompt(NotSetMessage(key), QStringLiteral("Notice"), PromptIcon::Warning);
    return value;
}

} // namespace

QString ReadOrReport(const QString& key) { return Reported(key, Read(key)); }

// Strict parsing leaves a malformed address invalid where the tolerant default would try to repair
// it.
bool IsWebAddress(const QString& value) { return IsWebAddress(QUrl(value, QUrl::StrictMode)); }

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString ReadWebAddress(const QString& key)
{
    const QString value = Read(key);
    // A value that is set but unsuitable also becomes empty, so the reporting variant gives the
    // same notice for it.
    return IsWebAddress(value) ? value : QString();
}

QString ReadWebAddressOrReport(const QString& key) { return Reported(key, ReadWebAddress(key)); }

} // namespace endpoints
