/*
 * Runs a picture library panel: a combo of category folders, a thumbnail grid with its own scroll
 * bar, a row of buttons and a small edit panel that floats beside the selected thumbnail. OpenRoot
 * fills the combo from the file manager and loads the first category; LoadCategory puts the paths
 * and a placeholder picture into the grid's model, then starts an ImageReader on the same list.
 * Combo row i is category i, while the load calls take i + 1. Selection reports set
 * selectedIndex_, which places the edit panel, and commands leave with the selected path through
 * optional On... callbacks. The template flag decides the layout and what SetButton does.
 */
#include "library/ImageFrameUnit.h"

#include "documents/FileGRVT.h"
#include "documents/FolderSnapshot.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "library/DragFormUnit.h"
#include "library/FilesManager.h"
#include "library/ImageReaderUnit.h"
#include "library/ImgPreviewFormUnit.h"
#include "library/LibraryFiles.h"
#include "library/LibraryPictures.h"
#include "library/ThumbGrid.h"

#include <QComboBox>
#include <QDrag>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsColorizeEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each combo row keeps its bare name, count and unreadable flag beside the visible text, so the
// code can read them back without parsing a label such as "Cats (3)".
enum CategoryData { NameRole = Qt::UserRole + 1, CountRole, UnreadableRole };

// "Cats (3)"; a folder that could not be listed has no count to show.
QString CategoryText(const QString& name, int count, bool unreadable)
{
    if (unreadable)
        return name + QStringLiteral(" (unreadable)");
    return name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& hint, LibraryIcon icon, QRect geometry)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(LibraryButtonIcon(icon));
    b->setAutoRaise(true);
    b->setGeometry(geometry);
    // The icon is a square fitted to the shorter side, less 8 px: a 49 x 42 button gets 34 x 34, a
    // 32 x 24 one gets 16 x 16.
    b->setIconSize(QSize(std::min(geometry.width(), geometry.height()) - 8,
                         std::min(geometry.width(), geometry.height()) - 8));
    return b;
}

QFrame* WhitePanel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, Qt::white);
    f->setPalette(pal);
    // A child widget does not paint its own background by default, so the white Window colour
    // would not show without this.
    f->setAutoFillBackground(true);
    return f;
}

} // namespace

// LeftButtonDown and RunDrag are static, replaceable function objects: assigning another one
// changes the behaviour of every frame at once.
std::function<bool()> TImageFrame::LeftButtonDown = [] {
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
};

std::function<QObject*(QDrag*)> TImageFrame::RunDrag = [](QDrag* drag) -> QObject* {
    // Once the drag runs, the platform owns it and may free it before exec
    // returns (a drop that opens a dialog lets its cleanup run): only a drag
    // that is still alive is asked where it went.
    const QPointer<QDrag> alive(drag);
    // Both actions are offered and copy is the default. A null result covers two cases: the drag
    // object is already gone, or it has no target to report.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return alive ? alive->target() : nullptr;
};

// Builds the widgets from top to bottom and leaves FormCreate for last, because its connections
// and event filters need the finished widgets.
TImageFrame::TImageFrame(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("ImageFrame"));
    resize(202, 654);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    panel1_ = WhitePanel(this, "Panel1");
    panel1_->setFixedHeight(51);
    ComboBox1 = new QComboBox(panel1_);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(16, 16, 169, 22);
    ComboBox1->setAcceptDrops(true);
    ComboBox1->setStyleSheet(QStringLiteral(
        "QComboBox QAbstractItemView { background: white; color: black; }"
        "QComboBox QAbstractItemView::item { min-height: 16px; }"));
    QFont comboFont = ComboBox1->font();
    comboFont.setPixelSize(12);
    ComboBox1->setFont(comboFont);
    panel1_->installEventFilter(this);
    outer->addWidget(panel1_);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    auto* sPanel2 = WhitePanel(this, "sPanel2");
    sPanel2->setFixedWidth(18);
    auto* sPanel3 = WhitePanel(this, "sPanel3");
    sPanel3->setFixedWidth(18);
    auto* panel3 = WhitePanel(this, "Panel3");
    auto* sPanel1 = WhitePanel(panel3, "sPanel1");
    auto* p3 = new QHBoxLayout(panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(sPanel1);
    auto* gridRow = new QHBoxLayout(sPanel1);
    gridRow->setContentsMargins(0, 0, 0, 0);
    gridRow->setSpacing(0);
    ImageGroup = new ThumbGrid(sPanel1);
    ImageGroup->setObjectName(QStringLiteral("ImageGroup"));
    ScrollBar2 = new QScrollBar(Qt::Vertical, sPanel1);
    ScrollBar2->setObjectName(QStringLiteral("ScrollBar2"));
    ScrollBar2->setFixedWidth(16);
    gridRow->addWidget(ImageGroup);
    gridRow->addWidget(ScrollBar2);
    middle->addWidget(sPanel2);
    middle->addWidget(panel3, 1);
    middle->addWidget(sPanel3);
    // The middle row takes all the height the fixed panels leave: of the initial 654 px, 654 - 51
    // - 59 = 544.
    outer->addLayout(middle, 1);

    auto* panel2 = WhitePanel(this, "Panel2");
    panel2->setFixedHeight(59);
    AddButton = MakeButton(panel2, "AddButton", QStringLiteral("Add Picture from Hard Disk"),
                           LibraryIcon::AddPicture, QRect(15, 10, 49, 42));
    WebCam = MakeButton(panel2, "WebCam", QStringLiteral("Add Picture from WebCam"), LibraryIcon::WebCam,
                        QRect(69, 10, 49, 42));
    SetButton = MakeButton(panel2, "SetButton", QString(), LibraryIcon::SetFace, QRect(124, 10, 49, 42));
    outer->addWidget(panel2);

    // As a child of the viewport, the edit panel is positioned in view coordinates rather than
    // content coordinates. It is in no layout, so UpdateEditPanel has to move it by hand whenever
    // the selection or the scroll offset changes.
    EditPanel1 = WhitePanel(ImageGroup->viewport(), "EditPanel1");
    EditPanel1->setGeometry(88, 0, 51, 105);
    Button2 = MakeButton(EditPanel1, "Button2", QStringLiteral("Edit Mask"), LibraryIcon::EditMask, QRect(1, 1, 32, 24));
    Button7 = MakeButton(EditPanel1, "Button7", QStringLiteral("Crop"), LibraryIcon::Crop, QRect(1, 28, 32, 24));
    Button6 = MakeButton(EditPanel1, "Button6", QStringLiteral("Remove"), LibraryIcon::Remove, QRect(1, 55, 32, 24));
    Button9 = MakeButton(EditPanel1, "Button9", QStringLiteral("Add to Tempate"), LibraryIcon::AddToTemplate,
                         QRect(1, 81, 32, 24));

    LabelPanel = new QFrame(this);
    LabelPanel->setObjectName(QStringLiteral("LabelPanel"));
    LabelPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    LabelPanel->setLineWidth(2);
    LabelPanel->setAutoFillBackground(true);
    LabelPanel->setAcceptDrops(true);
    // LabelPanel belongs to no layout and would appear together with its parent if it were not
    // hidden explicitly.
    LabelPanel->hide();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(50);
    // SetButton takes ownership of the effect. At strength 0 the button is drawn unchanged, and
    // Timer2Timer finds the effect again through graphicsEffect().
    auto* flash = new QGraphicsColorizeEffect(SetButton);
    flash->setColor(QColor(87, 158, 255));
    flash->setStrength(0.0);
    SetButton->setGraphicsEffect(flash);

    // Construction proper.
    EditPanel1->hide();
    Button9->setEnabled(false);
    SetButton->setEnabled(false);
    // This flag is true although both buttons start disabled. It lets UpdateEditPanel enable
    // SetButton at the first selection, while Button9 stays disabled until SetButtonsEnabled is
    // called with true.
    buttonsEnabled_ = true;
    selectedIndex_ = -1;
    // -99 is neither a row nor the "nothing selected" value -1, so the first selection report
    // counts as a change even when it is -1.
    lastSelectIndex_ = -99;
    grabArmed_ = false;

    FormCreate();
}

TImageFrame::~TImageFrame()
{
    // The grid lives on while the panel's widgets go, and may still report
    // (a leave, the end of a press): nothing of that reaches a panel that is
    // being taken down.
    ImageGroup->disconnect(this);
    // The reader and every thumb maker are asked to stop at once and share
    // one wait: makers stuck on a stalled folder do not add up.
    ImageReader::StopReaders(TakeWorkers(), QDeadlineTimer(ImageReader::CloseWaitMs));
}

void TImageFrame::FormCreate()
{
    filesManager_ = std::make_unique<TFilesManager>();
    ImageGroup->Delegate()->SelectedBack = ThumbBack1Picture();
    ImageGroup->Delegate()->PlainBack = Qt::white;

    connect(ImageGroup, &ThumbGrid::ImageSelect, this, &TImageFrame::ImageGroupImageSelect);
    connect(ImageGroup, &ThumbGrid::MousePressed, this, [this](QPoint pos, Qt::MouseButton button) {
        // The preview is closed before the press is handled, so it is out of the way of whatever
        // ImageGroupMouseDown begins.
        if (button == Qt::LeftButton && ProjectDir().ShowPreviewOnHover)
            CloseHoverPreview();
        ImageGroupMouseDown(pos, button);
    });
    connect(ImageGroup, &ThumbGrid::MouseMoved, this, &TImageFrame::ImageGroupMouseMove);
    connect(ImageGroup, &ThumbGrid::PressEnded, this, [this] { grabArmed_ = false; });
    connect(ImageGroup, &ThumbGrid::MouseLeft, this, [] {
        if (ProjectDir().ShowPreviewOnHover)
            CloseHoverPreview();
    });
    connect(ImageGroup, &ThumbGrid::DoubleClicked, this, &TImageFrame::ImageGroupDblClick);
    // Scrolling and resizing reach the bar and the edit panel by this one route, so code that
    // moves the grid need not update either by hand.
    connect(ImageGroup, &ThumbGrid::ViewChange, this, [this] {
        UpdateScrollBar();
        PlaceEditPanel();
    });
    connect(SetButton, &QToolButton::clicked, this, &TImageFrame::SetButtonClick);
    connect(Button9, &QToolButton::clicked, this, &TImageFrame::Button9Click);
    // The activated signal comes only from a choice by the user, also when the current row is
    // chosen again. The setCurrentIndex calls in OpenRoot and RereadFolders therefore load
    // nothing, and those methods call LoadCategory themselves.
    connect(ComboBox1, &QComboBox::activated, this, &TImageFrame::ComboBox1Change);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &TImageFrame::ScrollBar2Change);
    // The bar's page step is the grid's height (it sizes the slider), but a
    // click beside the slider moves one row of 85 px, as the arrows do.
    connect(ScrollBar2, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits actionTriggered after it has set the slider position but before value()
        // changes. Setting the position again from the old value replaces the page step: at value
        // 170 a click below the slider leads to 255, bounded by the bar's range.
        if (action == QAbstractSlider::SliderPageStepAdd)
            ScrollBar2->setSliderPosition(ScrollBar2->value() + ThumbGrid::kPitch);
        else if (action == QAbstractSlider::SliderPageStepSub)
            ScrollBar2->setSliderPosition(ScrollBar2->value() - ThumbGrid::kPitch);
    });
    connect(Timer2, &QTimer::timeout, this, &TImageFrame::Timer2Timer);

    ComboBox1->installEventFilter(this);
    LabelPanel->installEventFilter(this);
    ConnectFileCommands();
}

// ---------------------------------------------------------------- operations

void TImageFrame::SetButtonsEnabled(bool enabled)
{
    buttonsEnabled_ = enabled;
    Button9->setEnabled(enabled);
    // Enabling is not enough for SetButton: it also needs a selected picture, whereas Button9
    // follows the flag alone.
    SetButton->setEnabled(enabled && ImageGroup->SelectedItem() >= 0);
    ReportButtonState();
}

void TImageFrame::SetTemplateMode(bool templateMode)
{
    // The bar's parent is sPanel1, whose layout is the row holding the grid and the bar. Template
    // mode keeps the bar at the right end of that row, the other mode puts it at the left.
    auto* row = qobject_cast<QHBoxLayout*>(ScrollBar2->parentWidget()->layout());
    if (templateMode) {
        Button9->hide();
        SetButton->setIcon(LibraryButtonIcon(LibraryIcon::SetTemplate));
        WebCam->hide();
        SetButton->setGeometry(15, 10, 75, 42);
        // AddButton's place is derived from SetButton's new geometry, so that has to be set first:
        // 15 + 75 + 8 puts it at x = 98.
        AddButton->setGeometry(SetButton->x() + SetButton->width() + 8, 10, 75, 42);
        SetButton->setToolTip(QStringLiteral("Set Template to Editor"));
        if (row) {
            row->removeWidget(ScrollBar2);
            row->addWidget(ScrollBar2);
        }
    } else {
        if (row) {
            row->removeWidget(ScrollBar2);
            row->insertWidget(0, ScrollBar2);
        }
        // Button9 takes over the top slot of the edit panel, (1, 1), from Button2, which is hidden
        // next.
        Button9->move(Button2->pos());
        Button2->hide();
        SetButton->setIcon(LibraryButtonIcon(LibraryIcon::SetFace));
        SetButton->setToolTip(QStringLiteral("Set Face In Template Hole"));
    }
    templateMode_ = templateMode;
}

// Rows are appended to the combo and then addressed by the category index i, so the combo must be
// empty on entry for row and category to agree.
void TImageFrame::OpenRoot(const QString& root)
{
    filesManager_->Open(root);
    rootDir_ = root;
    for (int i = 0; i < filesManager_->Categories.size(); ++i) {
        QStringList files;
        filesManager_->GetCategoryFiles(files, i);
        const QString& name = filesManager_->Categories[i];
        const auto unreadable = filesManager_->Unreadable.constFind(name);
        const bool readable = unreadable == filesManager_->Unreadable.cend();
        ComboBox1->addItem(CategoryText(name, int(files.size()), !readable));
        ComboBox1->setItemData(i, name, NameRole);
        ComboBox1->setItemData(i, int(files.size()), CountRole);
        ComboBox1->setItemData(i, !readable, UnreadableRole);
        // The iterator may be dereferenced only here, where the name was found in Unreadable. Its
        // value supplies the reason in the tooltip.
        if (!readable)
            ComboBox1->setItemData(i,
                                   QStringLiteral("The folder %1 cannot be read (%2).")
                                       .arg(root + QLatin1Char('/') + name, *unreadable),
                                   Qt::ToolTipRole);
    }
    if (!filesManager_->Categories.isEmpty()) {
        ComboBox1->setCurrentIndex(0);
        LoadCategory(ImageGroup, 1);
    }
    UpdateScrollBar();
    ImageGroup->viewport()->update();
    BuildLabelPanel();
}

// k counts from 1: k = 1 lists category 0. With k below 1, template mode gathers all categories,
// the other mode just the first. The list is cleared once, up front, because the template loop
// passes the same list for each category.
void TImageFrame::ListFiles(QStringList& list, int k)
{
    list.clear();
    if (k >= 1) {
        filesManager_->GetCategoryFiles(list, k - 1);
    } else if (templateMode_) {
        for (int i = 0; i < filesManager_->Categories.size(); ++i)
            filesManager_->GetCategoryFiles(list, i);
    } else {
        filesManager_->GetCategoryFiles(list, 0);
    }
}

// Replaces whatever reader is running, so there is one reader_ at a time, whichever grid it
// serves. A null grid only ends the current reader.
void TImageFrame::LoadCategory(ThumbGrid* grid, int k)
{
    EndReader();
    if (!grid)
        return;
    QStringList list;
    ListFiles(list, k);
    // The model is filled before the reader starts, so the rows exist when the first thumb is
    // reported. Model and reader get the same list, which keeps their positions in step.
    grid->Model()->Fill(list, ThumbLoadingPicture());
    reader_ = std::make_unique<ImageReader>();
    reader_->SetNotifyWindow(grid);
    reader_->SetFileList(list);
    reader_->start();
    // StopReader reads this flag later: a reader working for a different grid means the panel's
    // own thumbs may still be unfinished.
    readerServesOwnLoad_ = grid == ImageGroup;
    grid->clearSelection();
    if (grid != ImageGroup)
        WatchForeignLoad(grid);
}

// Labels and grid are checked separately, because a count can hide a change: if one of three
// pictures is replaced by another, the label stays "(3)" but the path list differs, so the grid is
// loaded again.
void TImageFrame::RereadFolders()
{
    filesManager_->Refresh();
    const int current = ComboBox1->currentIndex();
    for (int i = 0; i < ComboBox1->count() && i < filesManager_->Categories.size(); ++i) {
        QStringList files;
        filesManager_->GetCategoryFiles(files, i);
        if (files.size() != CategoryCount(i))
            SetCategoryCount(i, int(files.size()));
    }
    ComboBox1->setCurrentIndex(current);
    // The panel's grid is loaded again only when its list changed, so the
    // selection and the thumbs already made stay otherwise.
    QStringList shown;
    ListFiles(shown, current + 1);
    if (current >= 0 && shown != ImageGroup->Model()->Paths()) {
        LoadCategory(ImageGroup, current + 1);
        // The old index belongs to the list just replaced, so it is dropped before the edit panel
        // is updated.
        selectedIndex_ = -1;
        UpdateScrollBar();
        UpdateEditPanel();
    }
}

// Differs from EndReader in that it takes up the panel's own unfinished thumbs again. LoadCategory
// uses EndReader instead, as it starts a new reader itself. The test has to come before EndReader,
// which gives reader_ away.
void TImageFrame::StopReader()
{
    // A reader that served another grid (or made up for one that did) left
    // thumbs of the panel's own grid undone: they are made now.
    const bool ownThumbsWait = reader_ && !readerServesOwnLoad_;
    EndReader();
    if (ownThumbsWait)
        ResumeOwnThumbs();
}

void TImageFrame::EndReader()
{
    // Bounded: a reader stuck in a read is let go rather than waited for.
    ImageReader::StopReader(std::move(reader_));
}

QStringList TImageFrame::AddThumbs()
{
    return RewriteThumbs(true);
}

QStringList TImageFrame::RemoveThumbs()
{
    return RewriteThumbs(false);
}

// Does the work for both AddThumbs and RemoveThumbs. The returned list has one line per side file
// that failed; an empty list means that no failure was noted.
QStringList TImageFrame::RewriteThumbs(bool add)
{
    // Every side file of every category, the trash included, once (cat.jpg
    // and cat.png may stand beside one cat.grvt); pictures without a side
    // file are skipped, and so is a side file that does not load, but each
    // failure is noted (once) for the caller's report instead of a message
    // per picture.
    const QuietPrompts quiet;
    QStringList failed;
    QSet<QString> seen;
    for (int i = 0; i < filesManager_->Categories.size(); ++i) {
        QStringList files;
        filesManager_->GetCategoryFiles(files, i);
        // Which picture a side file's thumb is made of is looked up in one
        // listing of the category.
        const FolderSnapshot folder(filesManager_->RootDir + QLatin1Char('/') + filesManager_->Categories[i]);
        for (const QString& path : std::as_const(files)) {
            const QString side = SideFilePath(path);
            if (!QFileInfo(side).isFile() || seen.contains(side))
                continue;
            // The file is marked before it is loaded, so a broken side file shared by two pictures
            // is reported once, not twice.
            seen.insert(side);
            TFileGRVT grvt;
            // Stripping never looks at the thumb, so no picture is decoded
            // to build one.
            grvt.SkipThumb = !add;
            // Only a pointer is handed over, and it must be set before LoadFromFile. The snapshot
            // is declared outside the inner loop and so outlives each grvt that uses it.
            grvt.Folder = &folder;
            if (!grvt.LoadFromFile(side)) {
                failed << QDir::toNativeSeparators(side) + QStringLiteral(": the side file cannot be read.");
                continue;
            }
            // When adding, a side file that already has a thumb is left as it is, so a repeated
            // run works only on those still lacking one.
            if (add && grvt.HasThumb)
                continue;
            if (add ? grvt.AddThumb() : grvt.RemoveThumb())
                continue;
            if (add && grvt.ThumbIsPlaceholder()) {
                // The picture the side file names is the one that failed,
                // which need not be the picture listed here.
                const QString named = SideFilePicture(side, grvt.GetPhotoData(), &folder);
                failed << QDir::toNativeSeparators(side) + QStringLiteral(": its picture ") +
                              QDir::toNativeSeparators(named) +
                              (QFileInfo::exists(named) ? QStringLiteral(" cannot be read.")
                                                        : QStringLiteral(" does not exist."));
            } else {
                failed << QDir::toNativeSeparators(side) + QStringLiteral(": ") + grvt.ErrorString();
            }
        }
    }
    return failed;
}

// ClickUseTemplate and ClickSetFace take the same path; templateMode_, not the method called,
// decides what happens.
void TImageFrame::ClickUseTemplate()
{
    SetButtonClick();
}

void TImageFrame::ClickSetFace()
{
    SetButtonClick();
}

void TImageFrame::ClickAddToTemplate()
{
    Button9Click();
}

QString TImageFrame::SelectedPath() const
{
    return ImageGroup->Model()->PathAt(ImageGroup->SelectedItem());
}

QString TImageFrame::CategoryName(int i) const
{
    return ComboBox1->itemData(i, NameRole).toString();
}

int TImageFrame::CategoryCount(int i) const
{
    return ComboBox1->itemData(i, CountRole).toInt();
}

// Changes the stored count and the visible label together, so they cannot drift apart: "Cats (3)"
// becomes "Cats (4)" after IncCategoryCount. An index outside the combo is ignored, which covers
// the Inc and Dec calls as well.
void TImageFrame::SetCategoryCount(int i, int count)
{
    if (i < 0 || i >= ComboBox1->count())
        return;
    ComboBox1->setItemData(i, count, CountRole);
    ComboBox1->setItemText(i, CategoryText(CategoryName(i), count, ComboBox1->itemData(i, UnreadableRole).toBool()));
}

void TImageFrame::IncCategoryCount(int i)
{
    SetCategoryCount(i, CategoryCount(i) + 1);
}

void TImageFrame::DecCategoryCount(int i)
{
    SetCategoryCount(i, CategoryCount(i) - 1);
}

// ---------------------------------------------------------------- selection and commands

void TImageFrame::ImageGroupImageSelect(int idx)
{
    // A selection the panel makes for a picture it has just added is not the
    // user's pick: it shows no preview (that would cover the dialog the add
    // came from, or the crop editor that opens next).
    if (idx != lastSelectIndex_ && !inserting_ && ProjectDir().ShowPreviewOnHover && !LeftButtonDown()) {
        if (idx == -1)
            CloseHoverPreview();
        else
            ShowPreview(idx);
    }
    // The index is remembered even when no preview was shown, so a later report of the same row
    // does not open one either.
    lastSelectIndex_ = idx;
    // SetButton flashes at each selection report in template mode; in the other mode only while
    // the first category is shown.
    if (templateMode_ || ComboBox1->currentIndex() == 0)
        Timer2->start();
    selectedIndex_ = idx;
    UpdateEditPanel();
}

void TImageFrame::ShowPreview(int idx)
{
    const QString path = ImageGroup->Model()->PathAt(idx);
    if (path.isEmpty())
        return;
    // The preview goes 10 px inside the bottom edge of the editing area, or of the window if no
    // area callback is set: at the right in template mode, else at the left. In an area 1000 wide
    // starting at 0, a 300 px preview lands at x = 690. Its size is read after LoadFile, so a
    // resize during loading is taken into account.
    const QRect area = EditingViewArea ? EditingViewArea() : window()->geometry();
    TImgPreviewForm& preview = EnsureHoverPreview();
    preview.LoadFile(path);
    const int x = templateMode_ ? area.left() + area.width() - preview.width() - 10 : area.left() + 10;
    const int y = area.top() + area.height() - preview.height() - 10;
    preview.ShowAt(x, y, this);
}

void TImageFrame::UpdateEditPanel()
{
    const int gridSelected = ImageGroup->SelectedItem();
    if (ImageGroup->Count() == 0) {
        EditPanel1->hide();
        SetButton->setEnabled(false);
    } else {
        // Converts the cell's content position to view coordinates: a cell top of 255 at scroll
        // offset 170 puts the panel at y = 85. The x position is kept.
        EditPanel1->move(EditPanel1->x(), ThumbGrid::CellTopLeft(selectedIndex_).y() - ImageGroup->ScrollOffsetY());
        if (buttonsEnabled_) {
            SetButton->setEnabled(gridSelected >= 0);
            EditPanel1->setVisible(gridSelected >= 0);
        } else if (templateMode_) {
            EditPanel1->hide();
            SetButton->setEnabled(false);
        } else {
            // With the buttons disabled outside template mode, the edit panel still follows the
            // selection, while SetButton keeps the state SetButtonsEnabled gave it.
            EditPanel1->setVisible(gridSelected >= 0);
        }
    }
    ReportButtonState();
}

void TImageFrame::ReportButtonState()
{
    if (OnSetButtonEnabled)
        OnSetButtonEnabled(SetButton->isEnabled());
    // isHidden() tells whether the panel itself was hidden, so the report stays right while the
    // window around it is not on screen; isVisible() would be false then.
    if (OnEditPanelVisible)
        OnEditPanelVisible(!EditPanel1->isHidden());
}

void TImageFrame::PlaceEditPanel()
{
    // The edit panel follows its thumbnail while the grid scrolls and goes
    // when the thumbnail leaves the view.
    if (selectedIndex_ == -1)
        return;
    const int top = ThumbGrid::CellTopLeft(selectedIndex_).y();
    const int offset = ImageGroup->ScrollOffsetY();
    const int thumbHeight = ImageGroup->Model()->ThumbAt(selectedIndex_).height();
    // Touching an edge still counts as in view. A thumb 80 px high with its top at 340 stays in
    // view up to offset 420 and is out at 421.
    const bool inView = top - offset <= ImageGroup->ClientHeight() && top + thumbHeight - offset >= 0;
    EditPanel1->setVisible(inView);
    if (inView)
        UpdateEditPanel();
}

void TImageFrame::UpdateScrollBar()
{
    const int contentHeight = ImageGroup->ContentHeight();
    const int client = ImageGroup->ClientHeight();
    // Without the blocker, setting the range or value would run ScrollBar2Change and write the
    // scroll offset back to the grid in the middle of this update.
    const QSignalBlocker block(ScrollBar2);
    if (client + 1 < contentHeight) {
        // The bar's range is the scroll offset's: 0 .. content - page.
        ScrollBar2->setPageStep(client);
        // For content of 850 px in a view of 500 the range is 0 to 350, so the last value shows
        // exactly the end of the content.
        ScrollBar2->setRange(0, contentHeight - client);
        ScrollBar2->setSingleStep(ThumbGrid::kPitch);
        ScrollBar2->setValue(ImageGroup->ScrollOffsetY());
        ScrollBar2->show();
    } else {
        ScrollBar2->hide();
        ScrollBar2->setRange(0, 0);
        ScrollBar2->setPageStep(0);
        ScrollBar2->setValue(0);
    }
    ScrollBar2->update();
}

void TImageFrame::ScrollBar2Change(int value)
{
    ImageGroup->SetScrollOffsetY(value);
}

void TImageFrame::SetButtonClick()
{
    // In template mode the button acts like a double click and the path goes to OnUseFile;
    // otherwise it goes to OnSetFace.
    if (templateMode_) {
        ImageGroupDblClick();
        return;
    }
    const QString path = SelectedPath();
    if (!path.isEmpty() && OnSetFace)
        OnSetFace(path);
}

void TImageFrame::ImageGroupDblClick()
{
    const QString path = SelectedPath();
    if (selectedIndex_ != -1 && !path.isEmpty() && OnUseFile)
        OnUseFile(path);
}

void TImageFrame::Button9Click()
{
    const QString path = SelectedPath();
    if (selectedIndex_ != -1 && !path.isEmpty() && OnAddToTemplate)
        OnAddToTemplate(path);
}

void TImageFrame::ComboBox1Change(int index)
{
    LoadCategory(ImageGroup, index + 1);
    // The selection is dropped before the scroll offset changes, so a ViewChange raised by that
    // finds no selection and PlaceEditPanel returns at once.
    selectedIndex_ = -1;
    ImageGroup->SetScrollOffsetY(0);
    {
        const QSignalBlocker block(ScrollBar2);
        ScrollBar2->setValue(0);
    }
    UpdateScrollBar();
    UpdateEditPanel();
    ImageGroup->setFocus();
}

void TImageFrame::Timer2Timer()
{
    // Each tick adds 30, and the remainder by 100 is the strength, so the colour rises in repeated
    // ramps. From 0 the tag runs 30, 60, 90, 120, 150, 180, 210, which gives 0.3, 0.6, 0.9, 0.2,
    // 0.5, 0.8, 0.1. At 210 the timer stops, and the first tick of the next flash takes the tag
    // back to 0.
    setFlashTag_ = setFlashTag_ >= 200 ? 0 : setFlashTag_ + 30;
    if (auto* flash = qobject_cast<QGraphicsColorizeEffect*>(SetButton->graphicsEffect()))
        flash->setStrength((setFlashTag_ % 100) / 100.0);
    if (setFlashTag_ >= 200)
        Timer2->stop();
}

bool TImageFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The combo is not in a layout, so its width is worked out at each resize: a panel of 202 px
    // gives 202 - 33 = 169, and it never goes below 40. Returning false lets the panel handle its
    // own resize too.
    if (watched == panel1_ && event->type() == QEvent::Resize) {
        // The combo is anchored left, top and right.
        ComboBox1->setGeometry(16, 16, std::max(40, panel1_->width() - 16 - 17), 22);
        return false;
    }
    // The drop handlers are asked in order, and ShellDropEvent only sees what DropListEvent did
    // not take. Returning true keeps the event from the watched widget.
    if (DropListEvent(watched, event) || ShellDropEvent(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}
