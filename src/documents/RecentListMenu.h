#pragma once
// Shows a TRecentList in a QMenu: one action per entry ("1 path", ...),
// then, when the list has a clear entry, a separator and
// "Clear All Recent Project Record". The submenu is enabled exactly when
// the list is not empty.
//
// Old actions are released with deleteLater(), so rebuilding from inside
// an entry's own handler (opening a project adds it to the list) is safe.

#include "documents/RecentList.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

class TRecentListMenu : public QObject, public RecentMenuBinding {
    Q_OBJECT
public:
    explicit TRecentListMenu(QMenu* menu);
    ~TRecentListMenu() override;

    void Rebuild(TRecentList& list) override;

    QMenu* Menu() const { return menu_; }

private:
    void ReleaseActions();

    QPointer<QMenu> menu_;
    QList<QPointer<QAction>> actions_;
};

// Binds list to menu (list.SetMenuItem with a new TRecentListMenu).
void BindRecentListMenu(TRecentList& list, QMenu* menu);
