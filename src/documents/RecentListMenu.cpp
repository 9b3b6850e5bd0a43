/*
 * Fills a QMenu from a recent list and routes clicks back to it by index. Each rebuild first
 * releases the actions of the previous one, tracked in actions_.
 */
#include "documents/RecentListMenu.h"

#include <QAction>
#include <QMenu>

TRecentListMenu::TRecentListMenu(QMenu* menu) : menu_(menu) {}

TRecentListMenu::~TRecentListMenu() { ReleaseActions(); }

void TRecentListMenu::ReleaseActions()
{
    for (const QPointer<QAction>& a : std::as_const(actions_)) {
        // The pointer is null if the action was already deleted elsewhere, for instance together
        // with its menu.
        if (!a)
            continue;
        if (menu_)
            menu_->removeAction(a);
        // deleteLater leaves the action alive for a while; disconnecting keeps it from reporting
        // an outdated index.
        a->disconnect(this);
        a->deleteLater();
    }
    actions_.clear();
}

void TRecentListMenu::Rebuild(TRecentList& list)
{
    ReleaseActions();
    if (!menu_)
        return;
    TRecentList* target = &list;
    for (int k = 0; k < list.Items.size(); ++k) {
        QString caption = list.EntryCaption(k);
        // A single & would mark a shortcut key, so "R&D" is passed as "R&&D" to appear unchanged.
        caption.replace(u'&', QStringLiteral("&&"));
        auto* a = new QAction(caption, menu_);
        a->setData(k);
        connect(a, &QAction::triggered, this, [target, k] { target->MenuItemClick(k); });
        menu_->addAction(a);
        actions_.append(a);
    }
    const bool any = !list.Items.isEmpty();
    menu_->setEnabled(any);
    menu_->menuAction()->setEnabled(any);
    if (any && list.HasClearItem) {
        actions_.append(menu_->addSeparator());
        auto* clear = new QAction(QStringLiteral("Clear All Recent Project Record"), menu_);
        clear->setData(TRecentList::ClearTag);
        connect(clear, &QAction::triggered, this, [target] { target->MenuItemClick(TRecentList::ClearTag); });
        menu_->addAction(clear);
        actions_.append(clear);
    }
}

void BindRecentListMenu(TRecentList& list, QMenu* menu)
{
    list.SetMenuItem(std::make_unique<TRecentListMenu>(menu));
}
