#include "documents/DialogOwnerWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace {

QPointer<QWidget> g_mainWindow;

} // namespace

void SetMainWindow(QWidget* window)
{
    g_mainWindow = window;
    if (window)
        QGuiApplication::setQuitOnLastWindowClosed(false);
}

void QuitWithMainWindow() { QCoreApplication::quit(); }

QWidget* DialogOwner(const QWidget* self)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != self && modal->isVisible())
        return modal;
    return g_mainWindow.data();
}

int ExecOwned(QDialog& dialog)
{
    QWidget* owner = DialogOwner(&dialog);
    const QPointer<QWidget> ownParent = dialog.parentWidget();
    const bool lend = owner && owner != &dialog && (!ownParent || ownParent->window() != owner);
    const Qt::WindowFlags flags = dialog.windowFlags();
    if (lend) {
        dialog.setParent(owner, flags);
        // Centred on the new owner, wherever an earlier showing left it.
        dialog.setAttribute(Qt::WA_Moved, false);
    }
    const QPointer<QDialog> alive(&dialog);
    const int result = dialog.exec();
    if (lend && alive && alive->parentWidget() == owner)
        alive->setParent(ownParent.data(), flags);
    return result;
}
