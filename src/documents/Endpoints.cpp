#include "documents/Endpoints.h"

#include "documents/IniFile.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"

#include <QDir>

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

QString ReadOrReport(const QString& key)
{
    const QString value = Read(key);
    if (value.isEmpty())
        ShowPrompt(NotSetMessage(key), QStringLiteral("Notice"), PromptIcon::Warning);
    return value;
}

} // namespace endpoints
