/*
 * Drives an eight-page assistant that picks a template and a face, crops the face and edits the
 * composed picture through host_, whose view, zoom buttons and face colour panel it borrows while
 * open. The Back and Next buttons go through SelectPage, which checks the page being left,
 * switches the stack and lets ActivatePage set up the new page. Tool buttons, clicked or held,
 * meet in RunButtonAction, which turns them into host calls. TemplatePending, FacePending and
 * PlacedFace carry the choices from page to page, and FormClose hands the borrowed parts back
 * once.
 */
#include "output/WizardFormUnit.h"

#include "documents/Options.h"
#include "documents/PictureHelpers.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "library/ImageFrameUnit.h"
#include "library/ImgPreviewFormUnit.h"
#include "library/SelectTemplateFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Indexed by page number like kHelpPages below, so a change in the page order has to be made in
// both tables.
const char* const TWizardForm::kPageCaptions[PageCount] = {"Home",       "Select Body", "Select Face", "Face Crop",
                                                           "Face Position", "Face Color", "Add Text", "Output"};
const char* const TWizardForm::kHelpPages[PageCount] = {"index.html",         "select-body.html", "select-face.html",
                                                        "face-crop.html",     "face-position.html", "face-color.html",
                                                        "add-text.html",      "output.html"};

namespace {

const QString kAppTitle = QStringLiteral("Grinvale");

QFrame* Panel(QWidget* parent, const QString& name)
{
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    return p;
}

// The layout belongs to the widget. Show later adds to host->layout() without a null test, so a
// panel that takes a moved child must have passed through here first.
QVBoxLayout* Column(QWidget* w)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// Without a caption the button is at least 44 x 44 and shows its icon alone. A caption raises that
// to 64 x 60 and puts the text under the icon, or shows text only when no icon name is given. An
// empty icon name also lets the caller set a picture from another folder.
QToolButton* Tool(QWidget* parent, const QString& name, const QString& hint, const QString& icon,
                  const QString& caption = QString())
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    if (!icon.isEmpty())
        b->setIcon(QIcon(QStringLiteral(":/pictures/buttons/%1.png").arg(icon)));
    b->setIconSize(QSize(32, 32));
    b->setMinimumSize(44, 44);
    if (!caption.isEmpty()) {
        b->setMinimumSize(64, 60);
        b->setText(caption);
        b->setToolButtonStyle(icon.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
    }
    return b;
}

QLabel* Caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName("WizardBarLabel");
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// The controls must exist before FormCreate, which switches the stack and embeds the choosers in
// panels made by CreateControls. The host is held by reference and is still called from the
// destructor, so it must outlive the form.
TWizardForm::TWizardForm(WizardHost& host, QWidget* owner) : QDialog(owner), host_(host)
{
    setObjectName("WizardForm");
    setWindowTitle("Project Wizard");
    // Both the hover preview and the repeat timer ask for the mouse state through this function
    // object, not through Qt directly.
    LeftButtonDown = [] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton); };
    CreateControls();
    FormCreate();
}

// This body runs before QWidget deletes the child widgets, so the panels and the timer that
// FormClose uses still exist. After an earlier close the call returns at once.
TWizardForm::~TWizardForm()
{
    // Closing by any road (Close, Esc, the close box, the owner going away)
    // gives the editor back its view.
    FormClose();
}

void TWizardForm::CreateControls()
{
    setMinimumSize(900, 700);
    resize(950, 700);
    // rect() is read after resize, so the final size is centred. On a free area of 1920 x 1040 at
    // 0,0 the centres are (959, 519) and (474, 349), which puts the window at (485, 170).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(5);
    sPageControl1 = new QStackedWidget(this);
    sPageControl1->setObjectName("sPageControl1");
    outer->addWidget(sPageControl1, 1);

    // The help column, moved into the active page.
    sPanel1 = Panel(this, "sPanel1");
    sPanel1->setFixedWidth(320);
    CppWebBrowser1 = new QTextBrowser(sPanel1);
    CppWebBrowser1->setObjectName("CppWebBrowser1");
    CppWebBrowser1->setOpenExternalLinks(true);
    Column(sPanel1)->addWidget(CppWebBrowser1);

    static const char* const helpNames[PageCount] = {"sPanel28", "sPanel6", "sPanel7", "sPanel11",
                                                     "sPanel8",  "sPanel14", "sPanel9", "sPanel10"};
    QWidget* pages[PageCount];
    QVBoxLayout* rights[PageCount];
    for (int i = 0; i < PageCount; ++i) {
        pages[i] = new QWidget(sPageControl1);
        pages[i]->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        pages[i]->setWindowTitle(kPageCaptions[i]);
        auto* row = new QHBoxLayout(pages[i]);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        HelpHost[i] = Panel(pages[i], helpNames[i]);
        // The host has the same width as the help column, so the page keeps its layout while the
        // column sits in another page.
        HelpHost[i]->setFixedWidth(320);
        Column(HelpHost[i]);
        row->addWidget(HelpHost[i]);
        auto* right = new QWidget(pages[i]);
        rights[i] = Column(right);
        rights[i]->setSpacing(4);
        row->addWidget(right, 1);
        sPageControl1->addWidget(pages[i]);
    }

    // Page 0: a picture and the only choice.
    HomePicture = new QLabel(pages[Home]);
    HomePicture->setObjectName("Image1");
    HomePicture->setAlignment(Qt::AlignCenter);
    HomePicture->setPixmap(QPixmap(ProjectDir().AppDataDir + "/Wizard/home.png"));
    NewProjectRadio = new QRadioButton("New Project", pages[Home]);
    NewProjectRadio->setObjectName("sRadioButton1");
    NewProjectRadio->setChecked(true);
    rights[Home]->addWidget(HomePicture, 1);
    rights[Home]->addWidget(NewProjectRadio, 0, Qt::AlignHCenter);
    rights[Home]->addSpacing(20);

    // Pages 1 to 3: hosts of the choosers and the crop editor.
    sPanel3 = Panel(pages[SelectBody], "sPanel3");
    sPanel5 = Panel(pages[SelectFace], "sPanel5");
    sPanel12 = Panel(pages[FaceCrop], "sPanel12");
    for (auto [host, page] : {std::pair{sPanel3, SelectBody}, {sPanel5, SelectFace}, {sPanel12, FaceCrop}}) {
        Column(host);
        rights[page]->addWidget(host, 1);
    }

    // Pages 4 to 7: the borrowed view above, a bar of the page's buttons,
    // the bottom bar with the borrowed zoom buttons and Preview.
    struct ViewPage {
        Page page;
        QFrame** view;
        const char* viewName;
        QFrame** bottom;
        const char* bottomName;
        QToolButton** preview;
        const char* previewName;
    };
    // The table holds the addresses of the member pointers, so the loop below both creates the
    // widgets and stores them in their members. A new page with a borrowed view needs only a row
    // here, plus its branch in ActivatePage.
    const ViewPage viewPages[] = {
        {FacePosition, &sPanel13, "sPanel13", &sPanel20, "sPanel20", &sSpeedButton11, "sSpeedButton11"},
        {FaceColor, &sPanel15, "sPanel15", &sPanel21, "sPanel21", &sSpeedButton8, "sSpeedButton8"},
        {AddText, &sPanel19, "sPanel19", &sPanel22, "sPanel22", &sSpeedButton9, "sSpeedButton9"},
        {Output, &sPanel31, "sPanel31", &sPanel32, "sPanel32", &sSpeedButton10, "sSpeedButton10"},
    };
    // Filled for the four view pages only; the entries of pages 0 to 3 stay null.
    QWidget* bars[PageCount] = {};
    for (const ViewPage& v : viewPages) {
        QWidget* page = pages[v.page];
        *v.view = Panel(page, v.viewName);
        Column(*v.view);
        bars[v.page] = Panel(page, QStringLiteral("Bar%1").arg(v.page));
        *v.bottom = Panel(page, v.bottomName);
        auto* bottom = new QHBoxLayout(*v.bottom);
        bottom->setContentsMargins(4, 2, 4, 2);
        bottom->setSpacing(2);
        *v.preview = Tool(*v.bottom, v.previewName, "Preview", "preview", " Preview");
        (*v.preview)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bottom->addStretch(1);
        bottom->addWidget(*v.preview);
        rights[v.page]->addWidget(*v.view, 1);
        rights[v.page]->addWidget(bars[v.page]);
        rights[v.page]->addWidget(*v.bottom);
    }

    // Page 4: position, size, rotate, flip, reset.
    sPanel16 = qobject_cast<QFrame*>(bars[FacePosition]);
    sPanel16->setObjectName("sPanel16");
    {
        auto* grid = new QGridLayout(sPanel16);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(0);
        // The arrows pass no icon name because Tool looks in pictures/buttons, while their
        // pictures are in pictures/wizard and are set just below.
        sSpeedButton1 = Tool(sPanel16, "sSpeedButton1", "Move to Up", QString());
        sSpeedButton2 = Tool(sPanel16, "sSpeedButton2", "Move to Down", QString());
        sSpeedButton3 = Tool(sPanel16, "sSpeedButton3", "Move to Left", QString());
        sSpeedButton4 = Tool(sPanel16, "sSpeedButton4", "Move to Right", QString());
        sSpeedButton1->setIcon(QIcon(":/pictures/wizard/move_up.png"));
        sSpeedButton2->setIcon(QIcon(":/pictures/wizard/move_down.png"));
        sSpeedButton3->setIcon(QIcon(":/pictures/wizard/move_left.png"));
        sSpeedButton4->setIcon(QIcon(":/pictures/wizard/move_right.png"));
        Button11 = Tool(sPanel16, "Button11", "Bigger", "bigger");
        Button12 = Tool(sPanel16, "Button12", "Smaller", "smaller");
        Button13 = Tool(sPanel16, "Button13", "Rotate Right", "rotate_right");
        Button14 = Tool(sPanel16, "Button14", "Rotate Left", "rotate_left");
        Button15 = Tool(sPanel16, "Button15", "Flip Horizontal", "flip");
        Button16 = Tool(sPanel16, "Button16", "Reset Layer", "reset");
        // Puts the buttons in row 0 and their caption in row 1 of the same column. Columns 0 and 6
        // take the spare width, which keeps the five groups in the middle.
        auto group = [&](int column, const QString& label, std::initializer_list<QToolButton*> buttons) {
            auto* box = new QWidget(sPanel16);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(2);
            for (QToolButton* b : buttons)
                row->addWidget(b);
            grid->addWidget(box, 0, column, Qt::AlignHCenter);
            grid->addWidget(Caption(sPanel16, label), 1, column);
        };
        grid->setColumnStretch(0, 1);
        group(1, "Position", {sSpeedButton3, sSpeedButton1, sSpeedButton2, sSpeedButton4});
        group(2, "Size", {Button11, Button12});
        group(3, "Rotate", {Button14, Button13});
        group(4, "Flip", {Button15});
        group(5, "Reset", {Button16});
        grid->setColumnStretch(6, 1);
    }

    // Page 5: the face slot's colour form between its labels.
    sPanel17 = qobject_cast<QFrame*>(bars[FaceColor]);
    sPanel17->setObjectName("ColorBar");
    {
        auto* grid = new QGridLayout(sPanel17);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setSpacing(2);
        static const char* const rows[4][3] = {{"Brightness:", "Darker", "Lighter"},
                                               {"Contrast:", "Softer", "Sharper"},
                                               {"Saturation:", "Less Color", "More Color"},
                                               {"Hue:", "Cooler", "Warmer"}};
        // Row 0 stands beside the form's "Reset" row; the four slider rows follow.
        grid->setVerticalSpacing(0);
        for (int r = 0; r < 4; ++r) {
            grid->addWidget(new QLabel(rows[r][0], sPanel17), r + 1, 1, Qt::AlignRight);
            grid->addWidget(new QLabel(rows[r][1], sPanel17), r + 1, 2, Qt::AlignRight);
            grid->addWidget(new QLabel(rows[r][2], sPanel17), r + 1, 4, Qt::AlignLeft);
        }
        auto* colourHost = Panel(sPanel17, "sPanel17");
        Column(colourHost);
        grid->addWidget(colourHost, 0, 3, 5, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(5, 1);
        // From here on sPanel17 is the inner host and no longer the whole bar. ActivatePage lends
        // the colour panel to this member, so the panel lands in column 3 between the labels;
        // pointing it at the bar would miss that cell.
        sPanel17 = colourHost;
    }

    // Page 6: text layers.
    {
        auto* bar = bars[AddText];
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(8);
        sSpeedButton5 = Tool(bar, "sSpeedButton5", "Add Text", "text", "Add Text");
        sSpeedButton6 = Tool(bar, "sSpeedButton6", "Remove", "remove", "Remove");
        sSpeedButton7 = Tool(bar, "sSpeedButton7", "Edit Text", "text", "Edit Text");
        row->addStretch(1);
        for (QToolButton* b : {sSpeedButton5, sSpeedButton6, sSpeedButton7})
            row->addWidget(b);
        row->addStretch(1);
    }

    // Page 7: the outputs.
    {
        auto* bar = bars[Output];
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(8);
        sSpeedButton12 = Tool(bar, "sSpeedButton12", "Save", "save", "Save");
        sSpeedButton14 = Tool(bar, "sSpeedButton14", "Mail", "mail", "Mail");
        sSpeedButton13 = Tool(bar, "sSpeedButton13", "Print", "print", "Print");
        sSpeedButton16 = Tool(bar, "sSpeedButton16", "Upload to facebook", "upload", "Share");
        sSpeedButton17 = Tool(bar, "sSpeedButton17", "Resize", "resize", "Resize");
        sBitBtn10 = new QPushButton("Save Project...", bar);
        sBitBtn10->setObjectName("sBitBtn10");
        sBitBtn11 = new QPushButton("New Project Again", bar);
        sBitBtn11->setObjectName("sBitBtn11");
        row->addStretch(1);
        for (QToolButton* b : {sSpeedButton12, sSpeedButton14, sSpeedButton13, sSpeedButton16, sSpeedButton17})
            row->addWidget(b);
        row->addSpacing(12);
        row->addWidget(sBitBtn10);
        row->addWidget(sBitBtn11);
        row->addStretch(1);
    }

    // Bottom: the option box left, Back / Next / Close right.
    auto* bottom = new QHBoxLayout();
    sCheckBox1 = new QCheckBox("Show the Wizard on start", this);
    sCheckBox1->setObjectName("sCheckBox1");
    sBitBtn1 = new QPushButton("Back", this);
    sBitBtn1->setObjectName("sBitBtn1");
    sBitBtn2 = new QPushButton("Next", this);
    sBitBtn2->setObjectName("sBitBtn2");
    sBitBtn3 = new QPushButton("Close", this);
    sBitBtn3->setObjectName("sBitBtn3");
    for (QPushButton* b : {sBitBtn1, sBitBtn2, sBitBtn3}) {
        // Enter must not press one of these buttons by itself, which a push button in a dialog
        // otherwise allows.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    bottom->addWidget(sCheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(sBitBtn1);
    bottom->addWidget(sBitBtn2);
    bottom->addWidget(sBitBtn3);
    outer->addLayout(bottom);

    ButtonTimer = new QTimer(this);
    ButtonTimer->setObjectName("ButtonTimer");
    ButtonTimer->setInterval(500);

    connect(sBitBtn1, &QPushButton::clicked, this, &TWizardForm::sBitBtn1Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &TWizardForm::sBitBtn2Click);
    connect(sBitBtn3, &QPushButton::clicked, this, &TWizardForm::sBitBtn3Click);
    // clicked comes from the user only, unlike toggled, so the setChecked call in FormCreate does
    // not write the options back.
    connect(sCheckBox1, &QCheckBox::clicked, this, &TWizardForm::sCheckBox1Click);
    connect(ButtonTimer, &QTimer::timeout, this, &TWizardForm::ButtonTimerTimer);

    // Each button listed here needs a match in RunButtonAction; one without a match would be
    // connected and do nothing.
    const QList<QAbstractButton*> actions = {
        sSpeedButton1,  sSpeedButton2,  sSpeedButton3,  sSpeedButton4,  Button11,       Button12,
        Button13,       Button14,       Button15,       Button16,       sSpeedButton5,  sSpeedButton6,
        sSpeedButton7,  sSpeedButton11, sSpeedButton8,  sSpeedButton9,  sSpeedButton10, sSpeedButton12,
        sSpeedButton14, sSpeedButton13, sSpeedButton16, sSpeedButton17, sBitBtn10,      sBitBtn11};
    for (QAbstractButton* b : actions)
        connect(b, &QAbstractButton::clicked, this, [this, b] { RunButtonAction(b); });
    // Held buttons repeat.
    const QList<QAbstractButton*> held = {sSpeedButton1, sSpeedButton2, sSpeedButton3, sSpeedButton4,
                                          Button11,      Button12,      Button13,      Button14,
                                          sSpeedButton5, sSpeedButton6, sSpeedButton7};
    // The pressed signal only starts the repeat; clicked still fires on release. A short press
    // therefore acts once, through clicked. Flip and Reset Layer are not in the list and act once
    // per click.
    for (QAbstractButton* b : held)
        connect(b, &QAbstractButton::pressed, this, [this, b] { Button11MouseDown(b); });
}

void TWizardForm::FormCreate()
{
    sPageControl1->setCurrentIndex(Home);
    // Nothing here is connected to the stack's own change signal, so the first page is set up by
    // hand. The choosers are still null at this point, which the Home branch does not touch.
    sPageControl1Change();
    sCheckBox1->setChecked(Options().GetShowWizard());
    ResetChoices();

    // The choosers are created empty. ActivatePage fills each one when its page is first reached,
    // so opening the wizard does not wait for the lists.
    TemplatePicker = new TSelectTemplateForm(this, host_.TemplateFrame(), host_.PhotoFrame());
    TemplatePicker->SetTemplateMode(1);
    TemplatePicker->EmbedIn(sPanel3);
    connect(TemplatePicker->ImageGroup, &ChooserGrid::Clicked, this, &TWizardForm::TemplatePickerClick);
    // A double click goes the way of Next, so it passes the same checks before the page changes.
    connect(TemplatePicker->ImageGroup, &ThumbGrid::DoubleClicked, this, &TWizardForm::sBitBtn2Click);

    FacePicker = new TSelectTemplateForm(this, host_.TemplateFrame(), host_.PhotoFrame());
    FacePicker->SetTemplateMode(0);
    FacePicker->EmbedIn(sPanel5);
    connect(FacePicker->ImageGroup, &ChooserGrid::Clicked, this, &TWizardForm::FacePickerClick);
    connect(FacePicker->ImageGroup, &ThumbGrid::DoubleClicked, this, &TWizardForm::sBitBtn2Click);
}

// Moves a widget into a host by adding it to the host's layout, which also changes its parent. A
// widget is hidden when its parent changes, hence the explicit show. When it is in the host
// already nothing is done.
void TWizardForm::Show(QWidget* panelChild, QFrame* host)
{
    if (panelChild->parentWidget() == host)
        return;
    host->layout()->addWidget(panelChild);
    panelChild->show();
}

void TWizardForm::Navigate(const QString& pageFile)
{
    // Recorded even when the file turns out to be missing, so it names the page asked for and not
    // necessarily the one shown.
    CurrentHelpPage = pageFile;
    const QString path = ProjectDir().AppDataDir + "/Wizard/" + pageFile;
    // A page that is missing leaves the column empty.
    if (QFileInfo::exists(path))
        CppWebBrowser1->setSource(QUrl::fromLocalFile(path));
    else
        CppWebBrowser1->clear();
}

// Puts the choices back to those of a fresh wizard: the next arrival at Face Position loads the
// template and places the face again, and no layer counts as the placed face.
void TWizardForm::ResetChoices()
{
    host_.SetHandlesEnabled(true);
    host_.SetLayerMoveEnabled(true);
    TemplatePending = true;
    FacePending = true;
    PlacedFace = -1;
    PlacedFacePath.clear();
}

// Prepares the page that is now current. Each branch must cope with arrival from either side,
// since Back and Next both end here. The view pages set the handle and move switches themselves
// and do not rely on the page before.
void TWizardForm::ActivatePage()
{
    const int page = sPageControl1->currentIndex();
    switch (page) {
    case Home:
        break;
    case SelectBody:
        // An already filled list is kept, so coming back does not read the folder again or lose
        // the selection through a refill.
        if (TemplatePicker && TemplatePicker->GetImageCount() == 0)
            TemplatePicker->FillList();
        break;
    case SelectFace:
        // The template list is no longer in view, so its reader is stopped before the face list
        // may start filling.
        if (TImageFrame* templates = host_.TemplateFrame())
            templates->StopReader();
        if (FacePicker && FacePicker->GetImageCount() == 0)
            FacePicker->FillList();
        // Back from Face Crop: the crop is dropped.
        FreeFaceEditor();
        break;
    case FaceCrop:
        if (TImageFrame* photos = host_.PhotoFrame())
            photos->StopReader();
        // Any earlier crop is dropped before a new one begins, so the host has one crop in hand at
        // a time.
        FreeFaceEditor();
        if (FacePicker)
            FaceEditor = host_.BeginFaceCrop(FacePicker->GetSelectedPath(), sPanel12);
        // The face has to be placed again after this page even when the same file is chosen,
        // because its crop may differ.
        FacePending = true;
        break;
    case FacePosition:
        // Next has applied the crop already (SelectPage); this covers a page
        // changed without it.
        ApplyFaceEditor();
        // A template that does not load (the user is told) stays pending, and
        // so does the face meant for it: both are tried at the next arrival.
        if (TemplatePending && TemplatePicker)
            TemplatePending = !host_.LoadTemplate(TemplatePicker->GetSelectedPath());
        // If the template fails to load on the first arrival, TemplatePending stays true, this
        // block is skipped and FacePending stays true too. On the next arrival the load succeeds,
        // PlaceFace runs against the loaded template, and later arrivals skip both steps until a
        // flag is set again.
        if (FacePending && FacePicker && !TemplatePending) {
            PlaceFace();
            FacePending = false;
        }
        host_.EmbedViewIn(sPanel13, sPanel20);
        host_.SetHandlesEnabled(true);
        host_.SetLayerMoveEnabled(true);
        break;
    case FaceColor:
        // The colour panel first: the view is fitted to the room it leaves.
        host_.LendFaceColorPanel(sPanel17);
        sPanel17->raise();
        host_.EmbedViewIn(sPanel15, sPanel21);
        host_.SetHandlesEnabled(false);
        host_.SetLayerMoveEnabled(false);
        break;
    case AddText:
        host_.EmbedViewIn(sPanel19, sPanel22);
        // On this page layers can be moved but the handles stay off; Face Position turns both on,
        // Face Color and Output turn both off.
        host_.SetHandlesEnabled(false);
        host_.SetLayerMoveEnabled(true);
        break;
    case Output:
        host_.EmbedViewIn(sPanel31, sPanel32);
        host_.SetHandlesEnabled(false);
        host_.SetLayerMoveEnabled(false);
        break;
    default:
        return;
    }
    // An index outside the known pages has returned above, so it is valid for both arrays here.
    Show(sPanel1, HelpHost[page]);
    Navigate(kHelpPages[page]);
    sBitBtn1->setEnabled(page > 0);
}

// Tells whether the chosen file may be used. No selection ends the check at once, while the
// picture and its side file are both tested, so a file that fails both gives two messages.
bool TWizardForm::CheckChosenPicture(TSelectTemplateForm* picker, const QString& noSelectionText)
{
    if (!picker || !picker->IsSelected()) {
        ShowPrompt(noSelectionText, kAppTitle, PromptIcon::Information);
        return false;
    }
    const QString path = picker->GetSelectedPath();
    bool ok = true;
    if (!IsPictureLoadable(path)) {
        ShowPrompt("This file has been corrupted.", kAppTitle, PromptIcon::Information);
        ok = false;
    }
    // This call also has the host load the side file; it is not a mere test and runs even when the
    // picture itself failed.
    if (!host_.LoadSideFile(path)) {
        ShowPrompt("This mask has been corrupted.", kAppTitle, PromptIcon::Information);
        ok = false;
    }
    return ok;
}

// Judges the page being left, not the one asked for. Back from Select Face therefore needs a
// usable face just as Next does.
bool TWizardForm::sPageControl1Changing()
{
    switch (sPageControl1->currentIndex()) {
    case SelectBody:
        return CheckChosenPicture(TemplatePicker, "Please select a Template.");
    case SelectFace:
        return CheckChosenPicture(FacePicker, "Please select a Face.");
    default:
        return true;
    }
}

// Must follow every change of the stack index. With eight pages, page 6 (Add Text) shows Finish,
// page 7 (Output) hides the button, and the others show Next.
void TWizardForm::sPageControl1Change()
{
    ActivatePage();
    const int page = sPageControl1->currentIndex();
    if (page == PageCount - 2) {
        sBitBtn2->setText("Finish");
        sBitBtn2->show();
    } else if (page == PageCount - 1) {
        sBitBtn2->hide();
    } else {
        if (sBitBtn2->text() != "Next")
            sBitBtn2->setText("Next");
        sBitBtn2->show();
    }
}

// The one way to change pages after start-up; true only when the page changed. The checks run
// before the stack is touched, so a refusal leaves the current page as it was. Back on the first
// page asks for index -1 and is refused by the range test.
bool TWizardForm::SelectPage(int index)
{
    if (index < 0 || index >= PageCount || index == sPageControl1->currentIndex())
        return false;
    if (!sPageControl1Changing())
        return false;
    // Next from Face Crop applies the crop; when it cannot be written the
    // wizard stays, with the crop still in hand.
    if (sPageControl1->currentIndex() == FaceCrop && index == FacePosition && !ApplyFaceEditor())
        return false;
    sPageControl1->setCurrentIndex(index);
    sPageControl1Change();
    return true;
}

void TWizardForm::sBitBtn1Click() { SelectPage(sPageControl1->currentIndex() - 1); }

// The remainder leads from the last page to the first: (7 + 1) % 8 is 0. The button is hidden
// there, but NewProjectAgain calls this to get Home.
void TWizardForm::sBitBtn2Click() { SelectPage((sPageControl1->currentIndex() + 1) % PageCount); }

// Closing stops the choosers' readers (FormClose).
void TWizardForm::sBitBtn3Click() { reject(); }

void TWizardForm::sCheckBox1Click()
{
    Options().SetShowWizard(sCheckBox1->isChecked());
    Options().Save();
}

// Shows the preview over the help column for the selected entry. It does nothing while the left
// button is down or the option is off; with no selection, an open preview is closed.
void TWizardForm::PickerClick(TSelectTemplateForm* picker, QFrame* helpColumn)
{
    if (!ProjectDir().ShowPreviewOnHover || LeftButtonDown())
        return;
    const QString path = picker->GetSelectedPath();
    if (path.isEmpty()) {
        CloseHoverPreview();
        return;
    }
    TImgPreviewForm& preview = EnsureHoverPreview();
    // The file is loaded before the position is worked out, so that the height used below is the
    // one after loading.
    preview.LoadFile(path);
    const QPoint topLeft = helpColumn->mapToGlobal(QPoint(0, 0));
    // The preview stands 10 pixels inside the column's lower left corner. With the column's top at
    // 100, its height 600 and a preview 300 high, the top is 100 + 600 - 300 - 10 = 390.
    preview.ShowAt(topLeft.x() + 10, topLeft.y() + helpColumn->height() - preview.height() - 10, helpColumn);
}

void TWizardForm::TemplatePickerClick() { PickerClick(TemplatePicker, HelpHost[SelectBody]); }

void TWizardForm::FacePickerClick() { PickerClick(FacePicker, HelpHost[SelectFace]); }

// Starts the repeat for a pressed button. The interval and the counter are set anew because an
// earlier hold may have left the short interval behind.
void TWizardForm::Button11MouseDown(QAbstractButton* button)
{
    HeldButton = button;
    ButtonTimer->setInterval(500);
    ButtonTimerTag = 0;
    ButtonTimer->start();
}

// Repeats the held button's action: the first tick comes after 500 ms, the following ones every 60
// ms. The end of the hold is found by asking for the mouse state at each tick, not through a
// released signal.
void TWizardForm::ButtonTimerTimer()
{
    // A held button never acts under a dialog it opened (Edit Text, a
    // message): the repeat ends there.
    QWidget* modal = QApplication::activeModalWidget();
    // The wizard may itself be the active modal widget, which must not count as a dialog lying
    // over it.
    const bool underDialog = modal && modal != this;
    if (LeftButtonDown() && HeldButton && !underDialog) {
        // Only the first tick changes the interval, since setting it on a running timer starts the
        // wait afresh.
        if (ButtonTimerTag == 0)
            ButtonTimer->setInterval(60);
        // Counted before the action runs, because the action can open a dialog whose event loop
        // lets this timer fire again.
        ++ButtonTimerTag;
        RunButtonAction(HeldButton);
        return;
    }
    ButtonTimerTag = 0;
    ButtonTimer->setInterval(500);
    ButtonTimer->stop();
}

// Finds the layer the position bar works on: layer 1 when the picture has a hole, otherwise the
// layer PlaceFace added, or -1 when there is none.
int TWizardForm::FaceLayer() const
{
    if (host_.HasHole())
        return 1;
    // The stored index is only a hint, as layers can change outside the wizard. It must lie above
    // 2 and below the layer count, be no text layer and still carry the stored file name; with
    // four layers only index 3 can pass.
    if (PlacedFace > 2 && PlacedFace < host_.LayerCount() && !host_.IsTextLayer(PlacedFace) &&
        host_.LayerFileName(PlacedFace) == PlacedFacePath)
        return PlacedFace;
    return -1;
}

// Puts the chosen face into the picture and remembers where it went. FacePicker must exist, which
// ActivatePage checks before the call.
void TWizardForm::PlaceFace()
{
    const QString path = FacePicker->GetSelectedPath();
    if (host_.HasHole()) {
        // The face goes into the slot, in place of what the slot held.
        PlacedFace = -1;
        host_.SetFaceInHole(path);
        return;
    }
    // Without a hole the face is a layer of its own; the one placed on an
    // earlier pass goes, so that there is one face.
    if (const int old = FaceLayer(); old > 2) {
        host_.SelectLayer(old);
        host_.RemoveCurrentLayer();
    }
    PlacedFace = -1;
    PlacedFacePath.clear();
    // A grown count is the sign that a layer was added. Going from 3 layers to 4 stores the
    // current index and its file name; if the count stays at 3, PlacedFace remains -1 and the
    // position bar has no face to act on.
    const int before = host_.LayerCount();
    host_.SetFaceInHole(path);
    if (host_.LayerCount() > before) {
        PlacedFace = host_.GetCurrentLayerIndex();
        PlacedFacePath = host_.LayerFileName(PlacedFace);
    }
}

// The command goes to the selected layer, so the face is selected first, and it stays selected
// afterwards. Without a face nothing is sent.
void TWizardForm::SelectFaceSlotAndPress(WizardHost::Command command)
{
    const int face = FaceLayer();
    if (face < 0)
        return;
    host_.SelectLayer(face);
    host_.Press(command);
}

// Removes the selected layer and keeps PlacedFace pointing at the same face. Layers 0 and 1 are
// refused with a message; layer 1 is the face slot when there is a hole.
void TWizardForm::RemoveText()
{
    const int current = host_.GetCurrentLayerIndex();
    if (current <= 1) {
        ShowPrompt("Please select a text layer.", "Notice", PromptIcon::Warning);
        return;
    }
    // The count is compared because the host may leave the layer in place. If the face is layer 4
    // and layer 3 goes, PlacedFace becomes 3; if layer 4 itself goes, it becomes -1; removing
    // layer 5 leaves it alone.
    const int before = host_.LayerCount();
    host_.RemoveCurrentLayer();
    // The face layer follows the layers below it.
    if (host_.LayerCount() < before && PlacedFace >= current)
        PlacedFace = PlacedFace == current ? -1 : PlacedFace - 1;
}

void TWizardForm::EditText()
{
    if (host_.GetCurrentLayerIndex() > 1)
        host_.EditTextLayer();
    else
        ShowPrompt("Please select a text layer.", "Notice", PromptIcon::Warning);
}

void TWizardForm::NewProjectAgain()
{
    if (ShowPrompt("Do you want to Create New Project Again?", "Question", PromptIcon::Question,
                   PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The next picture is a new project: the one made so far is closed with
    // the save question, and Cancel there stays here with it.
    if (!host_.NewProject())
        return;
    // From Output this wraps round to Home. ResetChoices comes after it and turns the handles and
    // layer moves back on, which Output had switched off and Home leaves as they are.
    sBitBtn2Click();
    ResetChoices();
}

// The common end of clicks and timer repeats. Buttons are matched by pointer: first those that act
// on the face, then those that send a plain command, then the ones with a method of their own. An
// unknown button does nothing.
void TWizardForm::RunButtonAction(QAbstractButton* b)
{
    using Command = WizardHost::Command;
    // The position bar acts on the face.
    const std::pair<QAbstractButton*, Command> faceButtons[] = {
        {sSpeedButton1, Command::MoveUp},    {sSpeedButton2, Command::MoveDown}, {sSpeedButton3, Command::MoveLeft},
        {sSpeedButton4, Command::MoveRight}, {Button11, Command::Bigger},        {Button12, Command::Smaller},
        {Button13, Command::RotateRight},    {Button14, Command::RotateLeft},    {Button15, Command::Flip},
        {Button16, Command::ResetLayer}};
    for (const auto& [button, command] : faceButtons) {
        if (b == button) {
            SelectFaceSlotAndPress(command);
            return;
        }
    }
    // These commands go to the host without a change of the selected layer. The four Preview
    // buttons, one for each view page, share one command.
    const std::pair<QAbstractButton*, Command> pressed[] = {
        {sSpeedButton11, Command::Preview}, {sSpeedButton8, Command::Preview},      {sSpeedButton9, Command::Preview},
        {sSpeedButton10, Command::Preview}, {sSpeedButton12, Command::SavePicture}, {sSpeedButton14, Command::Mail},
        {sSpeedButton13, Command::Print},   {sSpeedButton16, Command::Upload},      {sSpeedButton17, Command::Resize}};
    for (const auto& [button, command] : pressed) {
        if (b == button) {
            host_.Press(command);
            return;
        }
    }
    if (b == sSpeedButton5)
        host_.AddText();
    else if (b == sSpeedButton6)
        RemoveText();
    else if (b == sSpeedButton7)
        EditText();
    else if (b == sBitBtn10)
        host_.SaveProjectAs();
    else if (b == sBitBtn11)
        NewProjectAgain();
}

// Gives up the crop without applying it. The host disposes of the editor; here the pointer only
// tells whether a crop is in hand and is not deleted.
void TWizardForm::FreeFaceEditor()
{
    if (!FaceEditor)
        return;
    FaceEditor = nullptr;
    host_.DropFaceCrop();
}

// True means that no crop is waiting any more, so having none to apply counts as success. On
// failure the pointer is kept, which lets the user try again or go back and drop the crop.
bool TWizardForm::ApplyFaceEditor()
{
    if (!FaceEditor)
        return true;
    if (!host_.ApplyFaceCrop())
        return false;
    FaceEditor = nullptr;
    return true;
}

// Reached by Close and Esc through reject. The borrowed parts go back before the dialog reports
// its result.
void TWizardForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// QDialog's handler may go on to reject and so to done, which calls FormClose a second time; the
// closed_ flag makes that harmless.
void TWizardForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

// Undoes what the pages borrowed or switched, whichever page is current. The flag is set before
// any other step, so a call that comes in while closing returns at once.
void TWizardForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    ButtonTimer->stop();
    HeldButton = nullptr;
    // The view sits in one of the wizard's panels and must be out of it before those panels are
    // destroyed with the form.
    host_.RestoreView();
    for (TImageFrame* panel : {host_.TemplateFrame(), host_.PhotoFrame()})
        if (panel)
            panel->StopReader();
    // A crop still open at this point is dropped, not applied.
    FreeFaceEditor();
    // The face colour panel serves the next wizard again.
    host_.TakeBackFaceColorPanel(this);
    host_.SetHandlesEnabled(true);
    host_.SetLayerMoveEnabled(true);
    CloseHoverPreview();
    // The readers were stopped above, before the choosers go. The pointers are cleared because
    // other methods test them for null.
    delete TemplatePicker;
    TemplatePicker = nullptr;
    delete FacePicker;
    FacePicker = nullptr;
}
