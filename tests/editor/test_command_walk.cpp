// Every command a user can reach - each item of the menu bar and each button
// of the main window and of both library panels - must do something: a press
// on a control that nobody listens to is a dead command.
#include "ProjectFixture.h"

#include "library/ImageFrameUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Whether anything listens to the signal. QObject keeps the question to
// itself; a member pointer taken through a subclass asks it of any object.
struct SignalPeek : QObject {
    static bool Connected(const QObject* o, const QMetaMethod& signal)
    {
        constexpr auto ask = &SignalPeek::isSignalConnected;
        return (o->*ask)(signal);
    }
};

// Where a button sits, so that the panels' buttons of the same name can be
// told apart: "PhotoFrame/Button6", "TemplateFrame/Button6", "Button6".
QString ButtonName(const TForm1& form, const QAbstractButton* b)
{
    for (const QObject* o = b->parent(); o; o = o->parent()) {
        if (o == form.PhotoFrame)
            return "PhotoFrame/" + b->objectName();
        if (o == form.TemplateFrame)
            return "TemplateFrame/" + b->objectName();
    }
    return b->objectName();
}

// Items of a menu and its submenus. The recent and sample lists fill their
// submenus at run time and are left out; a submenu's own item only opens it.
void WalkMenu(const QMenu* menu, const TmenuForm& m, QStringList& seen, QStringList& dead)
{
    const QMetaMethod triggered = QMetaMethod::fromSignal(&QAction::triggered);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (QMenu* sub = a->menu()) {
            if (sub != m.OpenRecent1 && sub != m.OpenSamples1)
                WalkMenu(sub, m, seen, dead);
            continue;
        }
        seen << a->objectName();
        if (!SignalPeek::Connected(a, triggered))
            dead << a->objectName();
    }
}

} // namespace

TEST(CommandWalk, EveryMenuItemAndButtonHasAnAction)
{
    Projects e;
    const TForm1& f = *e.form;
    const TmenuForm& m = *e.menu;
    QStringList seen, dead;

    for (QAction* top : m.MainMenu1->actions()) {
        ASSERT_NE(top->menu(), nullptr) << top->objectName().toStdString();
        WalkMenu(top->menu(), m, seen, dead);
    }

    // The title buttons act on the press; every other button on the click.
    const QMetaMethod clicked = QMetaMethod::fromSignal(&QAbstractButton::clicked);
    const QMetaMethod pressed = QMetaMethod::fromSignal(&QAbstractButton::pressed);
    for (const QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
        if (b->objectName().startsWith("qt_")) // the toolkit's own, e.g. the menu bar's overflow arrow
            continue;
        const QString name = ButtonName(f, b);
        seen << name;
        if (!SignalPeek::Connected(b, clicked) && !SignalPeek::Connected(b, pressed))
            dead << name;
    }

    // The walk really reached the menus, the three bars, the hidden buttons,
    // the title buttons and both panels.
    for (const char* name : {"NewProjectfromWizard1", "Exit1", "ZoomNormal1", "AddtoTemplate1", "Delete2", "C1",
                             "Button4", "sBitBtn1", "sBitBtn2", "ZoomFit", "sSpeedButton15", "ResizeButton",
                             "CustomPrint", "sBitBtn9", "Button17", "TitleButton0", "TitleButton1",
                             "PhotoFrame/AddButton", "PhotoFrame/WebCam", "PhotoFrame/SetButton", "PhotoFrame/Button9",
                             "TemplateFrame/Button2", "TemplateFrame/Button7", "TemplateFrame/Button6"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(name))) << name;

    EXPECT_TRUE(dead.isEmpty()) << "no action: " << dead.join(", ").toStdString();
}
