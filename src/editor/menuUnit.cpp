/*
 * Builds the main window's menu bar and turns each choice into an action of that window or of its
 * two library panels. The constructor runs CreateMenus, ConnectItems and FormCreate in that order,
 * since the later steps dereference the items the first one makes. Control flows both ways: a
 * triggered item clicks a window button or calls a slot, while signals from the window and
 * callbacks from the panels switch groups of items on and off. Two lists, recent projects and
 * samples, fill submenus and share one path for opening a file. The destructor takes the panel
 * callbacks back, because they hold a pointer to this object.
 */
#include "editor/menuUnit.h"

#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "documents/RecentList.h"
#include "documents/RecentListMenu.h"
#include "editor/Unit1.h"
#include "library/ImageFrameUnit.h"
#include "output/HowToUseFormUnit.h"
#include "output/WebLinks.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

// Set by the constructor and cleared by the destructor, though only when it still points to the
// object being destroyed, so a newer menu form is not lost.
TmenuForm* menuForm = nullptr;

namespace {

// An item; a shortcut text goes after a tab, where menus show shortcuts,
// without making a shortcut of it.
QAction* Item(QMenu* menu, const char* name, const QString& caption, const char* shortcut = nullptr)
{
    QString text = caption;
    if (shortcut)
        text += u'\t' + QLatin1String(shortcut);
    auto* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

void Separator(QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QLatin1String(name)); }

// The parent owns the menu but does not show it: the caller must still pass the result to addMenu.
// The name goes on both the menu and its menuAction, so a lookup by object name can find either
// one, depending on the type asked for.
QMenu* SubMenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* m = new QMenu(caption, parent);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    return m;
}

// A gear: eight teeth around a ring.
QIcon OptionsIcon()
{
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined content. The transparent fill also gives it the alpha channel
    // that the Clear step below needs.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre of the 32 by 32 picture, so the teeth turn around the middle
    // and the circles can be drawn at 0, 0.
    p.translate(16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 210));
    for (int i = 0; i < 8; ++i) {
        // Each tooth starts from the unrotated state. Without save and restore the angles would
        // add up: 0, 45, then 135 instead of 90.
        p.save();
        p.rotate(i * 45.0);
        // A tooth reaches from 14 to 6 units above the centre. The disc of radius 10 drawn next
        // covers its inner part, so about 4 units stand out.
        p.drawRoundedRect(QRectF(-3.5, -14.0, 7.0, 8.0), 1.5, 1.5);
        p.restore();
    }
    p.drawEllipse(QPointF(0, 0), 10.0, 10.0);
    // Clear erases to transparent instead of painting. It must come after the disc, and leaves a
    // ring from radius 4.5 to 10.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(0, 0), 4.5, 4.5);
    return QIcon(pixmap);
}

QToolButton* TitleButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void SetEnabled(std::initializer_list<QAction*> items, bool enabled)
{
    for (QAction* a : items)
        a->setEnabled(enabled);
}

} // namespace

// The window's buttons and both library panels must exist already, as their pointers are used
// here. The window is not passed on as QObject parent, so it does not delete this object.
TmenuForm::TmenuForm(TForm1* mainWindow) : form_(mainWindow)
{
    setObjectName("menuForm");
    menuForm = this;
    CreateMenus();
    ConnectItems();
    FormCreate();
}

TmenuForm::~TmenuForm()
{
    if (menuForm == this)
        menuForm = nullptr;
    // form_ is a QPointer and turns null if the window is destroyed first; the panels are then not
    // touched.
    if (form_) {
        for (TImageFrame* frame : {form_->TemplateFrame, form_->PhotoFrame}) {
            if (!frame)
                continue;
            // The callbacks capture this object, so they must not outlive it. Both are cleared on
            // either panel, although FormCreate sets OnEditPanelVisible only on PhotoFrame.
            frame->OnSetButtonEnabled = nullptr;
            frame->OnEditPanelVisible = nullptr;
        }
    }
    // The lists' files were saved on every change.
    RecentList.reset();
    SampleList.reset();
}

// Takes what stands before the first tab: "New Project\tCtrl+N" gives "New Project". A text
// without a tab comes back whole, trailing spaces included.
QString TmenuForm::ItemCaption(const QAction* item) { return item->text().section(u'\t', 0, 0); }

QString TmenuForm::ItemShortcut(const QAction* item)
{
    // In "Save Project\tCtrl+S" the tab is at index 12, so the text from 13 on is "Ctrl+S". With
    // no tab the index is -1, and without the test below mid(0) would return the whole caption.
    const QString text = item->text();
    const qsizetype tab = text.indexOf(u'\t');
    return tab < 0 ? QString() : text.mid(tab + 1);
}

void TmenuForm::CreateMenus()
{
    MainMenu1 = new QMenuBar(form_);
    MainMenu1->setObjectName("MainMenu1");
    // A native bar would leave the window on platforms with a global menu bar, and the corner
    // buttons need the bar inside the window.
    MainMenu1->setNativeMenuBar(false);

    File1 = SubMenu(MainMenu1, "File1", "File");
    NewProjectfromWizard1 = Item(File1, "NewProjectfromWizard1", "New Project from Wizard...");
    NewProject1 = Item(File1, "NewProject1", "New Project", "Ctrl+N");
    OpenProject1 = Item(File1, "OpenProject1", "Open Project...", "Ctrl+O");
    Separator(File1, "N1");
    CloseProject1 = Item(File1, "CloseProject1", "Close Project", "Ctrl+W");
    SaveProjectAs1 = Item(File1, "SaveProjectAs1", "Save Project as...", "Ctrl+Shift+S");
    SaveProject1 = Item(File1, "SaveProject1", "Save Project", "Ctrl+S");
    Separator(File1, "N3");
    // Starts empty; FormCreate binds it to RecentList, and OpenSamples1 to SampleList.
    OpenRecent1 = SubMenu(File1, "OpenRecent1", "Open Recent");
    File1->addMenu(OpenRecent1);
    OpenSamples1 = SubMenu(File1, "OpenSamples1", "Open Samples");
    File1->addMenu(OpenSamples1);
    Separator(File1, "N2");
    ExportImage1 = Item(File1, "ExportImage1", "Export Image...");
    AdvanceExport1 = Item(File1, "AdvanceExport1", "Export Advance...");
    Separator(File1, "N5");
    Mailto1 = Item(File1, "Mailto1", "Mailto...");
    Print1 = Item(File1, "Print1", "Print...", "Ctrl+P");
    Facebook1 = Item(File1, "Facebook1", "Upload to facebook...");
    Separator(File1, "N14");
    O1 = Item(File1, "O1", "Options...");
    Separator(File1, "N4");
    Exit1 = Item(File1, "Exit1", "Exit", "Ctrl+Q");

    View1 = SubMenu(MainMenu1, "View1", "View");
    Preview1 = Item(View1, "Preview1", "Preview...        ");
    Separator(View1, "N13");
    ZoomIn1 = Item(View1, "ZoomIn1", "Zoom In");
    ZoomOut1 = Item(View1, "ZoomOut1", "Zoom Out");
    ZoomFit1 = Item(View1, "ZoomFit1", "Zoom Fit");
    ZoomNormal1 = Item(View1, "ZoomNormal1", "Zoom 1:1");

    Photo1 = SubMenu(MainMenu1, "Photo1", "Photo");
    AddPicture1 = Item(Photo1, "AddPicture1", "Add Picture...      ");
    Separator(Photo1, "N9");
    SettoHole1 = Item(Photo1, "SettoHole1", "Set to Hole");
    Separator(Photo1, "N11");
    AddtoTemplate1 = Item(Photo1, "AddtoTemplate1", "Add to Template");
    Crop1 = Item(Photo1, "Crop1", "Crop...");
    Delete1 = Item(Photo1, "Delete1", "Delete");

    Template1 = SubMenu(MainMenu1, "Template1", "Template");
    AddPicture2 = Item(Template1, "AddPicture2", "Add Picture...      ");
    Separator(Template1, "N10");
    UsetheTemplate1 = Item(Template1, "UsetheTemplate1", "Use the Template");
    Separator(Template1, "N12");
    EditMask1 = Item(Template1, "EditMask1", "Edit Mask...");
    Crop2 = Item(Template1, "Crop2", "Crop...");
    Delete2 = Item(Template1, "Delete2", "Delete");

    Help1 = SubMenu(MainMenu1, "Help1", "Help");
    Howtouse1 = Item(Help1, "Howtouse1", "How to use...");
    ShortcutKey1 = Item(Help1, "ShortcutKey1", "Shortcut Key...");
    Separator(Help1, "N7");
    HomePage1 = Item(Help1, "HomePage1", "Home Page...");
    SubmitQuestions1 = Item(Help1, "SubmitQuestions1", "Submit Questions...");
    Reportabug1 = Item(Help1, "Reportabug1", "Report a bug...");
    Separator(Help1, "N8");
    C1 = Item(Help1, "C1", "Check for Update...");

    for (QMenu* m : {File1, View1, Photo1, Template1, Help1})
        MainMenu1->addMenu(m);

    // A menu bar corner holds a single widget, so the two buttons share this container.
    auto* corner = new QWidget(MainMenu1);
    corner->setObjectName("TitleButtons");
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(2);
    TitleButton0 = TitleButton(corner, "TitleButton0", "Options", OptionsIcon());
    TitleButton1 = TitleButton(corner, "TitleButton1", "Check for new version",
                               QIcon(QStringLiteral(":/pictures/buttons/update.png")));
    row->addWidget(TitleButton0);
    row->addWidget(TitleButton1);
    MainMenu1->setCornerWidget(corner, Qt::TopRightCorner);

    // The window takes ownership of the bar, and the menus and items hang below it as children.
    // That is why the destructor deletes none of them.
    form_->setMenuBar(MainMenu1);
}

void TmenuForm::ConnectItems()
{
    TForm1* f = form_;
    // Routes an item through the window's own button, so both share one handler. The button
    // pointer is copied at connect time; a button replaced later would not be followed.
    auto click = [this](QAction* item, QAbstractButton* button) {
        connect(item, &QAction::triggered, this, [button] { TForm1::ClickButton(button); });
    };

    connect(NewProject1, &QAction::triggered, f, [f] { f->NewProject(); });
    connect(NewProjectfromWizard1, &QAction::triggered, f, [f] { f->RunWizard(); });
    connect(OpenProject1, &QAction::triggered, f, &TForm1::OpenProjectDialog);
    connect(CloseProject1, &QAction::triggered, f, [f] { f->CloseProject(); });
    connect(SaveProjectAs1, &QAction::triggered, f, [f] { f->SaveProjectAs(); });
    connect(SaveProject1, &QAction::triggered, f, [f] { f->SaveProject(); });
    click(ExportImage1, f->sBitBtn4);
    click(AdvanceExport1, f->sSpeedButton15);
    click(Mailto1, f->sBitBtn6);
    click(Print1, f->sBitBtn5);
    // Facebook1 belongs to none of the groups that get disabled, so the check for a loaded
    // template is made at the moment of the click.
    connect(Facebook1, &QAction::triggered, f, [f] {
        if (f->IsTemplateLoaded())
            TForm1::ClickButton(f->Facebook);
    });
    connect(O1, &QAction::triggered, f, &TForm1::sSkinProvider1TitleButtons0MouseDown);
    connect(Exit1, &QAction::triggered, f, &QWidget::close);

    click(Preview1, f->sSpeedButton11);
    click(ZoomIn1, f->ZoomBigButton);
    click(ZoomOut1, f->ZoomSmallButton);
    click(ZoomFit1, f->ZoomFit);
    click(ZoomNormal1, f->ZoomNormal);

    TImageFrame* photos = f->PhotoFrame;
    TImageFrame* templates = f->TemplateFrame;
    // The Photo menu acts on PhotoFrame and the Template menu on TemplateFrame; Crop1 and Crop2
    // reach the same method on different panels.
    connect(AddPicture1, &QAction::triggered, photos, &TImageFrame::ClickAddPicture);
    connect(Crop1, &QAction::triggered, photos, &TImageFrame::ClickCrop);
    connect(Delete1, &QAction::triggered, photos, &TImageFrame::ClickRemove);
    connect(AddPicture2, &QAction::triggered, templates, &TImageFrame::ClickAddPicture);
    connect(EditMask1, &QAction::triggered, templates, &TImageFrame::ClickEditMask);
    connect(Crop2, &QAction::triggered, templates, &TImageFrame::ClickCrop);
    connect(Delete2, &QAction::triggered, templates, &TImageFrame::ClickRemove);
    connect(SettoHole1, &QAction::triggered, photos, &TImageFrame::ClickSetFace);
    connect(AddtoTemplate1, &QAction::triggered, photos, &TImageFrame::ClickAddToTemplate);
    connect(UsetheTemplate1, &QAction::triggered, templates, &TImageFrame::ClickUseTemplate);

    click(Howtouse1, f->sSpeedButton14);
    click(SubmitQuestions1, f->sSpeedButton16);
    click(C1, f->sBitBtn9);
    connect(Reportabug1, &QAction::triggered, f, &TForm1::Reportabug1Click);
    connect(ShortcutKey1, &QAction::triggered, this, [f] {
        THowToUseForm form(f);
        form.SelectPage(1);
        f->ExecModal(form);
    });
    connect(HomePage1, &QAction::triggered, this, [] { OpenHomePage(); });

    // Title buttons act on the press; the dialog takes the release.
    connect(TitleButton0, &QToolButton::pressed, f, [this, f] {
        // Raised by hand, since the button never sees the release and would stay drawn as pressed.
        TitleButton0->setDown(false);
        f->sSkinProvider1TitleButtons0MouseDown();
    });
    connect(TitleButton1, &QToolButton::pressed, f, [this, f] {
        TitleButton1->setDown(false);
        f->sSkinProvider1TitleButtons1MouseDown();
    });
}

void TmenuForm::FormCreate()
{
    // Groups start disabled and wait for the first callback or signal. AddPicture1 and AddPicture2
    // are in no group and stay enabled.
    EnableTemplateItems(false);
    EnablePhotoTemplateItems(false);
    EnablePhotoEditItems(false);
    form_->TemplateFrame->OnSetButtonEnabled = [this](bool e) { EnableTemplateItems(e); };
    form_->PhotoFrame->OnSetButtonEnabled = [this](bool e) { EnablePhotoTemplateItems(e); };
    form_->PhotoFrame->OnEditPanelVisible = [this](bool v) { EnablePhotoEditItems(v); };
    EnableViewItems(false);
    EnableOutputItems(false);
    EnableProjectItems(false);
    connect(form_, &TForm1::menuStateChanged, this, [this](bool e) {
        EnablePreviewItem(e);
        EnableOutputItems(e);
        EnableViewItems(e);
        EnableProjectItems(e);
    });
    // These two items are also set by EnableViewItems, so whichever signal comes last decides
    // their state.
    connect(form_, &TForm1::zoomButtonsChanged, this, [this](bool fit, bool normal) {
        ZoomFit1->setEnabled(fit);
        ZoomNormal1->setEnabled(normal);
    });
    // AddRecentProject uses RecentList without a null test; the list is created below, before the
    // constructor returns.
    connect(form_, &TForm1::projectFileUsed, this, &TmenuForm::AddRecentProject);
    connect(form_, &TForm1::menuKeyboardRequested, this, &TmenuForm::TakeKeyboard);

    // Their folder was made at start-up, or reported once if it could not be.
    const TProjectDir& dir = ProjectDir();
    // Both lists use this handler, so opening a sample also enters it in the recent projects.
    auto open = [this](const QString& path) { OpenRecentProject(path); };

    RecentList = std::make_unique<TRecentList>(dir.AppDataDir + "/RecetProject.ini");
    BindRecentListMenu(*RecentList, OpenRecent1);
    RecentList->ShowClearItem();
    RecentList->Load();
    RecentList->OnOpen = open;

    // Written at every start, never read: the samples always show in this order.
    // A data folder that cannot be written was reported at start-up already.
    SampleList = std::make_unique<TRecentList>(dir.AppDataDir + "/SampleProject.ini");
    BindRecentListMenu(*SampleList, OpenSamples1);
    SampleList->ShowNameOnly();
    // Tested once before the loop, so both samples take the same branch: Add when the list's file
    // can be written, Insert when it cannot.
    const bool writable = IsWritableFolder(dir.AppDataDir);
    for (const char* sample : {"/President.grvp", "/Hallowmas.grvp"}) {
        if (writable)
            SampleList->Add(dir.GetSamplesDir() + sample);
        else
            SampleList->Insert(dir.GetSamplesDir() + sample);
    }
    SampleList->OnOpen = open;
}

void TmenuForm::TakeKeyboard() { MainMenu1->setActiveAction(File1->menuAction()); }

void TmenuForm::AddRecentProject(const QString& path) { RecentList->Add(path); }

void TmenuForm::EnableProjectItems(bool enabled) { SetEnabled({CloseProject1, SaveProjectAs1, SaveProject1}, enabled); }

void TmenuForm::EnableOutputItems(bool enabled) { SetEnabled({ExportImage1, AdvanceExport1, Mailto1, Print1}, enabled); }

void TmenuForm::EnableViewItems(bool enabled)
{
    SetEnabled({Preview1, ZoomIn1, ZoomOut1, ZoomFit1, ZoomNormal1}, enabled);
}

// Preview1 is in the view group too; this switches it without touching the zoom items.
void TmenuForm::EnablePreviewItem(bool enabled) { Preview1->setEnabled(enabled); }

void TmenuForm::EnableTemplateItems(bool enabled) { SetEnabled({UsetheTemplate1, EditMask1, Crop2, Delete2}, enabled); }

// SettoHole1 and AddtoTemplate1 follow the panel's OnSetButtonEnabled, while Crop1 and Delete1
// follow OnEditPanelVisible, so the Photo menu can be partly enabled.
void TmenuForm::EnablePhotoTemplateItems(bool enabled) { SetEnabled({SettoHole1, AddtoTemplate1}, enabled); }

void TmenuForm::EnablePhotoEditItems(bool enabled) { SetEnabled({Crop1, Delete1}, enabled); }

void TmenuForm::OpenRecentProject(const QString& path)
{
    // Also false for a folder. The entry stays in its list, and the open project is left alone.
    if (!QFileInfo(path).isFile()) {
        ShowPrompt("This file does not exist", "Grinvale", PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    // Comes before the question about unsaved changes, so the path is listed as recent even when
    // ConfirmSaveChanges returns false and nothing is loaded.
    AddRecentProject(path);
    if (form_->ConfirmSaveChanges())
        form_->LoadProjectFromFile(path);
}
