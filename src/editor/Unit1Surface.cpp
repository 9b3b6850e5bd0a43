// TForm1: the command surface that belongs to no other area - the two library
// toggles, moving the window by its bars, the options dialog - and the
// connections of the project, text and key commands.
#include "editor/Unit1.h"

#include "documents/DialogOwnerWidgets.h"
#include "documents/OptionsForm.h"
#include "documents/ProjectDir.h"
#include "views/LayerView.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

namespace {

QIcon ArrowIcon(int index)
{
    return QIcon(index == 0 ? QStringLiteral(":/pictures/buttons/arrow_left.png")
                            : QStringLiteral(":/pictures/buttons/arrow_right.png"));
}

// A library toggle shows arrow image `index` with its glyph on the given side.
void ShowArrow(QToolButton* button, int index, bool glyphLeft)
{
    button->setIcon(ArrowIcon(index));
    button->setLayoutDirection(glyphLeft ? Qt::LeftToRight : Qt::RightToLeft);
}

// A press on a bar's own background (not on a button) may start a window move.
class BarPressFilter : public QObject {
public:
    explicit BarPressFilter(TForm1* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            return form_->sPanel1MouseDown(static_cast<QMouseEvent*>(event)->button());
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1* form_;
};

} // namespace

void TForm1::ConnectCommandSurface()
{
    // Every dialog belongs to the window it is opened from: the wizard or
    // another modal dialog when one is open, else this window.
    RunFileDialog = [](QFileDialog& dialog) {
        const int result = ExecOwned(dialog);
        // A name typed and taken with Enter leaves the list of names it
        // matched open; the dialog is kept for the next use, so the list
        // would stay on the screen over the editor.
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            if (completer->popup())
                completer->popup()->hide();
        }
        if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    ExecModal = [](QDialog& dialog) { return ExecOwned(dialog); };
    StartWindowMove = [this] {
        if (QWindow* w = windowHandle())
            w->startSystemMove();
    };
    ConfirmSaveChangesHook = [this] { return ConfirmSaveChanges(); };
    LoadProjectHook = [this](const QString& path) { LoadProjectFromFile(path); };

    connect(sBitBtn2, &QToolButton::clicked, this, &TForm1::sBitBtn2Click);
    connect(sBitBtn3, &QToolButton::clicked, this, &TForm1::sBitBtn3Click);
    connect(Button4, &QToolButton::clicked, this, &TForm1::Button4Click);
    connect(Button19, &QToolButton::clicked, this, &TForm1::Button19Click);
    connect(Button5, &QToolButton::clicked, this, &TForm1::Button5Click);
    connect(sBitBtn1, &QToolButton::clicked, this, &TForm1::sBitBtn1Click);
    connect(ImagePan, &LayerView::doubleClicked, this, &TForm1::ImagePanDblClick);

    auto* bars = new BarPressFilter(this);
    for (QWidget* bar : {static_cast<QWidget*>(sPanel1), static_cast<QWidget*>(sPanel3),
                         static_cast<QWidget*>(sPanel7), static_cast<QWidget*>(sStatusBar1),
                         static_cast<QWidget*>(sPanel2)})
        bar->installEventFilter(bars);

    ConnectDialogCommands();
    InstallKeyFilter();
}

void TForm1::sBitBtn2Click()
{
    PanelLeft->setVisible(PanelLeft->isHidden());
    if (PanelLeft->isVisible())
        ShowArrow(sBitBtn2, 0, true);
    else
        ShowArrow(sBitBtn2, 1, false);
    // The view has moved: lay the window out now so the handles land right.
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    PlaceRotateHandle();
    PlaceSizeHandles();
}

void TForm1::sBitBtn3Click()
{
    PanelRight->setVisible(PanelRight->isHidden());
    if (PanelRight->isVisible())
        ShowArrow(sBitBtn3, 1, false);
    else
        ShowArrow(sBitBtn3, 0, true);
}

bool TForm1::sPanel1MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return false;
    StartWindowMove();
    return true;
}

void TForm1::sSkinProvider1TitleButtons0MouseDown()
{
    TOptionsForm options(this);
    const int result = ExecModal(options);
    if (result == QDialog::Accepted && ProjectDirRef && !ProjectDirRef->ShowTips)
        CloseTipWindow();
}

void TForm1::sSkinProvider1TitleButtons1MouseDown() { ClickButton(sBitBtn9); }
