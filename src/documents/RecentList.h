#pragma once
// A most-recent-first list of project paths (at most MaxCount), saved to an
// ini file (section "ProjectFile", "FileCount", "File0".."File7") after every
// change and shown in a submenu that is rebuilt after every change.
//
// The list itself needs no widgets: the submenu is reached through a
// RecentMenuBinding (see RecentListMenu.h for the QMenu one).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRecentList;

// Shows a list's entries in a menu.
class RecentMenuBinding {
public:
    virtual ~RecentMenuBinding() = default;
    // Replaces the menu's entries with those of list. Entry k is shown as
    // list.EntryCaption(k) and, when chosen, calls list.MenuItemClick(k); the
    // clear entry calls list.MenuItemClick(TRecentList::ClearTag). It may be
    // called while one of the menu's own entries is being handled.
    virtual void Rebuild(TRecentList& list) = 0;
};

class TRecentList {
public:
    static constexpr int ClearTag = 999;

    explicit TRecentList(const QString& iniPath);
    ~TRecentList();
    TRecentList(const TRecentList&) = delete;
    TRecentList& operator=(const TRecentList&) = delete;

    QStringList Items; // most recent first
    QString IniPath;
    int MaxCount = 8;
    bool HasClearItem = false;
    bool NameOnly = false;
    // Called with the path of a chosen entry; nothing happens while unset.
    std::function<void(const QString&)> OnOpen;

    void ShowNameOnly() { NameOnly = true; }
    void ShowClearItem() { HasClearItem = true; }
    // Binds the submenu (owned from now on; null unbinds) and rebuilds it.
    void SetMenuItem(std::unique_ptr<RecentMenuBinding> menu);
    RecentMenuBinding* MenuItem() const { return menu_.get(); }

    // Insert, then Save. False when the path was refused or the file could
    // not be written (the user has been told).
    bool Add(const QString& path);
    // Moves path to the top (exact, case-sensitive comparison), drops entries
    // past MaxCount, rebuilds the menu. A path holding a line break or a zero
    // character is refused (false, nothing changed).
    bool Insert(const QString& path);
    // Empties the list (no rebuild, no save).
    void Clear();

    void Load();
    // Reads "FileCount" (at most MaxCount) and that many "File"+k keys (a
    // missing key reads as "0"), then rebuilds the menu.
    void LoadFrom(const QString& iniPath);
    bool Save();
    // Writes "FileCount" and "File0".. for the entries; keys of a longer
    // earlier list stay in the file. On failure shows
    // "Unable to write to " + path and returns false.
    bool SaveTo(const QString& iniPath);

    void RebuildMenu();
    // Handler of every entry: ClearTag empties the list, rebuilds and saves;
    // any other valid index opens that entry through OnOpen.
    void MenuItemClick(int tag);

    // "k+1 " followed by the full path, or by the file name without folder
    // and extension when NameOnly is set.
    QString EntryCaption(int k) const;

private:
    std::unique_ptr<RecentMenuBinding> menu_;
};
