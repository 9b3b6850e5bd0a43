/*
 * Turns a requested font family into one that can be drawn with. The installed families are
 * searched first, ignoring letter case, and a small fixed table supplies a substitute to search
 * for when that fails. Nothing is cached between calls.
 */
#include "editor/FontAliases.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

struct Alias {
    const char* family;
    const char* standIn;
};

constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

// The installed spelling of family, or empty.
QString InstalledFamily(const QString& family)
{
    if (family.isEmpty())
        return QString();
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families) {
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return f;
    }
    return QString();
}

} // namespace

QString FontAlias(const QString& name)
{
    for (const Alias& a : kAliases) {
        if (name.compare(QLatin1String(a.family), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(a.standIn);
    }
    return QString();
}

QString ResolveFontFamily(const QString& name)
{
    QString installed = InstalledFamily(name);
    if (!installed.isEmpty())
        return installed;
    // A substitute must be installed too: "arial" becomes "Liberation Sans", which is then
    // searched for. Without an alias the empty name falls straight through as empty.
    return InstalledFamily(FontAlias(name));
}
