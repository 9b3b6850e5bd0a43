/*
 * Keeps the recent project paths in memory, in an ini file and in a bound menu. Add passes a path
 * through Insert, which changes the list and rebuilds the menu, and then saves. A chosen menu
 * entry comes back through MenuItemClick as an index into Items, so the menu must be rebuilt
 * whenever Items changes.
 */
#include "documents/RecentList.h"

#include "documents/IniFile.h"

namespace {

const QString kSection = QStringLiteral("ProjectFile");

bool Storable(const QString& path)
{
    for (QChar c : path)
        if (c == u'\n' || c == u'\r' || c == u'\0')
            return false;
    return true;
}

// File name without folder and extension; paths from older files may use
// either separator.
QString BareName(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes: "C:\p\a.b.prj" becomes "a.b".
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

} // namespace

TRecentList::TRecentList(const QString& iniPath) : IniPath(iniPath) {}

TRecentList::~TRecentList() = default;

void TRecentList::SetMenuItem(std::unique_ptr<RecentMenuBinding> menu)
{
    menu_ = std::move(menu);
    RebuildMenu();
}

bool TRecentList::Add(const QString& path)
{
    if (!Insert(path))
        return false;
    return Save();
}

bool TRecentList::Insert(const QString& path)
{
    if (!Storable(path))
        return false;
    // Removing first avoids duplicates: inserting C into A, B, C gives C, A, B.
    Items.removeAll(path);
    Items.prepend(path);
    // A negative MaxCount is treated as 0; otherwise the loop would go on to remove from an empty
    // list.
    while (Items.size() > std::max(MaxCount, 0))
        Items.removeLast();
    RebuildMenu();
    return true;
}

void TRecentList::Clear() { Items.clear(); }

void TRecentList::Load() { LoadFrom(IniPath); }

void TRecentList::LoadFrom(const QString& iniPath)
{
    Items.clear();
    const IniFile ini(iniPath);
    // A count above MaxCount is cut down, and a negative one reads no entries.
    const int count = std::min(ini.ReadNumber(kSection, QStringLiteral("FileCount")), MaxCount);
    for (int k = 0; k < count; ++k)
        Items.append(ini.ReadString(kSection, QStringLiteral("File") + QString::number(k), QStringLiteral("0")));
    RebuildMenu();
}

bool TRecentList::Save() { return SaveTo(IniPath); }

bool TRecentList::SaveTo(const QString& iniPath)
{
    IniFile ini(iniPath);
    const int count = std::min(int(Items.size()), MaxCount);
    // Numbers the keys without gaps: if the second of three entries is refused, the third is
    // stored as File1 and FileCount is 2.
    int written = 0;
    for (int k = 0; k < count; ++k) {
        // Entries come through Insert, which refuses what cannot be stored;
        // anything else that slipped into Items is left out.
        if (ini.WriteString(kSection, QStringLiteral("File") + QString::number(written), Items[k]))
            ++written;
    }
    ini.WriteNumber(kSection, QStringLiteral("FileCount"), written);
    return ini.SaveOrReport();
}

void TRecentList::RebuildMenu()
{
    if (menu_)
        menu_->Rebuild(*this);
}

void TRecentList::MenuItemClick(int tag)
{
    if (tag == ClearTag) {
        // Clear touches only Items, so the menu and the file are brought into line here.
        Clear();
        RebuildMenu();
        Save();
        return;
    }
    if (tag < 0 || tag >= Items.size() || !OnOpen)
        return;
    // A copy: the handler may change the list.
    const QString path = Items[tag];
    OnOpen(path);
}

QString TRecentList::EntryCaption(int k) const
{
    if (k < 0 || k >= Items.size())
        return QString();
    return QString::number(k + 1) + u' ' + (NameOnly ? BareName(Items[k]) : Items[k]);
}
