/*
 * Builds a picture chooser for templates or faces and the dialog that shows it beside a large
 * preview. The chooser holds no pictures of its own: FillList asks the template or the photo
 * panel, by mode, to load a category into the grid, so the mode must be set first. A press in the
 * grid selects, and the matching release emits Clicked, on which the dialog draws the preview of
 * the selected path. OK and a double click both end in sBitBtn1Click, which accepts only with a
 * selection. The dialog takes over the chooser's main panel, while the chooser object stays hidden
 * and keeps handling that panel's signals.
 */
#include "library/SelectTemplateFormUnit.h"

#include "documents/PictureWidgets.h"
#include "documents/ProjectDir.h"
#include "documents/Prompt.h"
#include "library/ImageFrameUnit.h"
#include "library/ImgPreviewFormUnit.h"
#include "library/LibraryPictures.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <tuple>

namespace {

// The cell delegate of the chooser grids: every cell the same size, the
// selected one with the badge in its bottom right corner, 2 px in.
class ChooserDelegate : public ThumbDelegate {
public:
    explicit ChooserDelegate(QObject* parent) : ThumbDelegate(parent) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Must stay the same for every index, because ChooserGrid turns on uniform item sizes and
        // the view then does not measure each item.
        return QSize(ThumbGrid::kPitch, ThumbGrid::kPitch);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paints first, so that the badge lies over the picture.
        ThumbDelegate::paint(p, option, index);
        if (!(option.state & QStyle::State_Selected))
            return;
        // The badge is placed against the cell proper, which starts kBorder inside the item's
        // rectangle, and not against the whole pitch with its spacing.
        DrawSelectedBadge(*p, QRect(option.rect.left() + ThumbGrid::kBorder, option.rect.top() + ThumbGrid::kBorder,
                                    ThumbGrid::kCell, ThumbGrid::kCell));
    }
};

// The object name is what the style sheets below select by. The colour goes through the palette,
// which a child widget only paints when autoFillBackground is on.
QFrame* Panel(QWidget* parent, const char* name, QColor colour = Qt::white)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, colour);
    f->setPalette(pal);
    f->setAutoFillBackground(true);
    return f;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel* CountLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The preview box's picture before the first click: an empty card with a
// faint picture sign.
QPixmap EmptyPreviewPicture(int side)
{
    // The card scales with side, while line widths, corners and insets are fixed pixels. For side
    // = 300 the card starts at (90, 99) and measures 120 x 96, and the hill line starts 8 px in
    // from its lower left corner, at (98, 187).
    QPixmap pm(side, side);
    pm.fill(QColor(240, 242, 246));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(side * 0.3, side * 0.33, side * 0.4, side * 0.32);
    p.setPen(QPen(QColor(190, 198, 210), 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 6, 6);
    QPainterPath hill;
    hill.moveTo(card.left() + 8, card.bottom() - 8);
    hill.lineTo(card.left() + card.width() * 0.4, card.top() + card.height() * 0.4);
    hill.lineTo(card.left() + card.width() * 0.62, card.bottom() - card.height() * 0.3);
    hill.lineTo(card.right() - 8, card.bottom() - 8);
    p.drawPath(hill);
    p.drawEllipse(QPointF(card.right() - card.width() * 0.22, card.top() + card.height() * 0.28), 6, 6);
    return pm;
}

} // namespace

// ---------------------------------------------------------------- grid

ChooserGrid::ChooserGrid(QWidget* parent) : ThumbGrid(parent)
{
    // setItemDelegate does not take ownership; the grid as parent is what deletes the delegate.
    auto* delegate = new ChooserDelegate(this);
    delegate->SelectedBack = ThumbBack1Picture();
    delegate->PlainBack = Qt::white;
    setItemDelegate(delegate);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One scroll step is one pitch, so the view moves by whole rows.
    verticalScrollBar()->setSingleStep(kPitch);
    // The button is remembered for the release, and the selection changes now, so Clicked handlers
    // already find the pressed item selected.
    connect(this, &ThumbGrid::MousePressed, this, [this](QPoint pos, Qt::MouseButton button) {
        pressed_ = button;
        Press(pos);
    });
    connect(this, &ThumbGrid::MouseReleased, this, [this](QPoint, Qt::MouseButton button) {
        // Only the release of the button pressed last counts. With left down, right down, left up,
        // right up, the left release is ignored and the right one emits Clicked, once. Any button
        // can click, and a click on empty space is emitted too.
        if (button == Qt::NoButton || button != pressed_)
            return;
        pressed_ = Qt::NoButton;
        emit Clicked();
    });
    // A press whose release the grid never saw clicks nothing later.
    connect(this, &ThumbGrid::PressEnded, this, [this] { pressed_ = Qt::NoButton; });
}

int ChooserGrid::Columns() const
{
    // A column that fits only in part does not count, and a viewport narrower than one pitch still
    // gives 1, so the result can be divided by.
    return std::max(1, viewport()->width() / kPitch);
}

// A press on empty space keeps the selection, and a press on the item already selected does not
// set it again.
void ChooserGrid::Press(QPoint pos)
{
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && index.row() != SelectedItem())
        SetSelectedItem(index.row());
}

// ---------------------------------------------------------------- chooser

TSelectTemplateForm::TSelectTemplateForm(QWidget* owner, TImageFrame* templates, TImageFrame* photos)
    : QWidget(owner), templates_(templates), photos_(photos)
{
    setObjectName(QStringLiteral("SelectTemplateForm"));
    // An explicitly hidden child stays hidden when its parent is shown; otherwise this widget
    // would appear in the dialog at its default place, although its panel has moved elsewhere.
    hide();
    sPanel3 = Panel(this, "sPanel3");
    auto* main = new QVBoxLayout(sPanel3);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    sPanel2 = Panel(sPanel3, "sPanel2");
    sPanel2->setFixedHeight(49);
    ComboBox1 = new QComboBox(sPanel2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(200);
    sLabel2 = CountLabel(sPanel2, "sLabel2", QStringLiteral("Templates"));
    sBitBtn4 = Button(sPanel2, "sBitBtn4", QStringLiteral("Refresh"));
    auto* bar = new QHBoxLayout(sPanel2);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->addWidget(ComboBox1);
    bar->addStretch(1);
    bar->addWidget(sLabel2);
    bar->addSpacing(8);
    bar->addWidget(sBitBtn4);
    main->addWidget(sPanel2);

    sPanel4 = Panel(sPanel3, "sPanel4");
    // The same height as sPanel2: only one of the two bars is visible at a time, so the grid keeps
    // its place in either mode.
    sPanel4->setFixedHeight(49);
    sBitBtn7 = Button(sPanel4, "sBitBtn7", QStringLiteral("Add Your Own Picture"));
    sBitBtn7->setIcon(LibraryButtonIcon(LibraryIcon::AddPicture));
    sBitBtn12 = Button(sPanel4, "sBitBtn12", QStringLiteral("Add Picture from Webcam"));
    sBitBtn12->setIcon(LibraryButtonIcon(LibraryIcon::WebCam));
    for (QPushButton* b : {sBitBtn7, sBitBtn12}) {
        b->setMinimumSize(177, 39);
        b->setIconSize(QSize(24, 24));
    }
    sLabel3 = CountLabel(sPanel4, "sLabel3", QStringLiteral("Faces"));
    sBitBtn5 = Button(sPanel4, "sBitBtn5", QStringLiteral("Refresh"));
    auto* faceBar = new QHBoxLayout(sPanel4);
    faceBar->setContentsMargins(6, 5, 8, 5);
    faceBar->addWidget(sBitBtn7);
    faceBar->addWidget(sBitBtn12);
    faceBar->addStretch(1);
    faceBar->addWidget(sLabel3);
    faceBar->addSpacing(8);
    faceBar->addWidget(sBitBtn5);
    main->addWidget(sPanel4);

    // The grid inside a grey frame.
    auto* sPanel1 = Panel(sPanel3, "sPanel1");
    auto* shape2 = Panel(sPanel1, "Shape2", QColor(190, 190, 190));
    auto* sPanel23 = Panel(shape2, "sPanel23");
    ImageGroup = new ChooserGrid(sPanel23);
    ImageGroup->setObjectName(QStringLiteral("ImageGroup"));
    // The margins draw the frame: 4 px of white outside Shape2, then 1 px of its grey showing
    // round sPanel23, then the grid flush inside. The first entry spells out the tuple type
    // because the loop takes its element type from it.
    for (auto [outer, inner, margin] : {std::tuple<QWidget*, QWidget*, int>{sPanel1, shape2, 4},
                                        {shape2, sPanel23, 1}, {sPanel23, ImageGroup, 0}}) {
        auto* l = new QVBoxLayout(outer);
        l->setContentsMargins(margin, margin, margin, margin);
        l->addWidget(inner);
    }
    main->addWidget(sPanel1, 1);

    // The main window's look for panels of these names stops here.
    sPanel3->setStyleSheet(QStringLiteral(
        "#sPanel3, #sPanel1, #sPanel2, #sPanel4 { background: white; border: none; border-radius: 0px; }"));

    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(sPanel3);

    // Comes last because it fills and connects the controls made above.
    FormCreate();
}

// When the panel was never embedded it is still a child of this widget, and Qt deletes it.
TSelectTemplateForm::~TSelectTemplateForm()
{
    // An embedded main panel lives in its host: it goes with the chooser.
    if (sPanel3 && sPanel3->parent() != this)
        delete sPanel3;
}

void TSelectTemplateForm::FormCreate()
{
    selected_ = false;
    // The template library's categories as they are now, "All" in front.
    if (templates_) {
        const QComboBox* source = templates_->ComboBox1;
        // Rows match the source one to one here; inserting "All" afterwards shifts them with their
        // tool tips. A source of A, B becomes All, A, B, so source row i is row i + 1 in this box,
        // which sBitBtn4Click relies on.
        for (int i = 0; i < source->count(); ++i) {
            ComboBox1->addItem(source->itemText(i));
            // Why a category cannot be read, as the panel says it.
            ComboBox1->setItemData(i, source->itemData(i, Qt::ToolTipRole), Qt::ToolTipRole);
        }
    }
    ComboBox1->insertItem(0, QStringLiteral("All"));
    ComboBox1->setCurrentIndex(0);

    // activated comes only from the user, so changing the index or the texts in code does not
    // reload. It also comes when the current row is chosen again, which then acts as a refresh.
    connect(ComboBox1, &QComboBox::activated, this, &TSelectTemplateForm::ComboBox1Change);
    connect(sBitBtn4, &QPushButton::clicked, this, &TSelectTemplateForm::sBitBtn4Click);
    connect(sBitBtn5, &QPushButton::clicked, this, &TSelectTemplateForm::sBitBtn5Click);
    connect(sBitBtn7, &QPushButton::clicked, this, &TSelectTemplateForm::sBitBtn7Click);
    connect(sBitBtn12, &QPushButton::clicked, this, &TSelectTemplateForm::sBitBtn12Click);
    connect(ImageGroup, &ThumbGrid::ImageSelect, this, [this](int index) {
        if (index >= 0)
            selected_ = true;
    });
    // The setting is read at each call, so a change made while the chooser is open takes effect at
    // once.
    auto closePreview = [] {
        if (ProjectDir().ShowPreviewOnHover)
            CloseHoverPreview();
    };
    connect(ImageGroup, &ThumbGrid::MouseLeft, this, closePreview);
    connect(ImageGroup, &ThumbGrid::MousePressed, this, [closePreview](QPoint, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            closePreview();
    });
}

// Switches the bars only; the grid keeps its old content until FillList runs.
void TSelectTemplateForm::SetTemplateMode(int mode)
{
    templateMode_ = mode;
    sPanel2->setVisible(mode != 0);
    sPanel4->setVisible(mode == 0);
}

// Adding the panel to the host's layout also makes the host its parent, which the destructor tests
// for. A null host changes nothing, and a layout the host already has is reused with its own
// margins.
void TSelectTemplateForm::EmbedIn(QWidget* host)
{
    if (!host)
        return;
    if (!host->layout()) {
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(sPanel3);
    sPanel3->show();
}

void TSelectTemplateForm::FillList()
{
    selected_ = false;
    // The row number goes to LoadCategory unshifted, so 0 stands for "All". Without the panel for
    // the mode, the grid is emptied instead of keeping pictures of an earlier fill.
    if (templateMode_ == 1) {
        if (templates_)
            templates_->LoadCategory(ImageGroup, ComboBox1->currentIndex());
        else
            ImageGroup->Model()->Clear();
    } else {
        if (photos_)
            photos_->LoadCategory(ImageGroup, 1);
        else
            ImageGroup->Model()->Clear();
    }
    // Has to follow the loading, since the count is read from the grid.
    ShowCount();
    ImageGroup->SetScrollOffsetY(0);
    ImageGroup->viewport()->update();
    // Cleared a second time, so that a selection reported through ImageSelect during the loading
    // does not count as a choice.
    selected_ = false;
}

void TSelectTemplateForm::ShowCount()
{
    if (templateMode_ == 1)
        sLabel2->setText(QString::number(GetImageCount()) + QStringLiteral(" Templates"));
    else
        sLabel3->setText(QString::number(GetImageCount()) + QStringLiteral(" Faces"));
}

QString TSelectTemplateForm::GetSelectedPath() const
{
    return ImageGroup->Model()->PathAt(ImageGroup->SelectedItem());
}

int TSelectTemplateForm::GetImageCount() const
{
    return ImageGroup->Count();
}

// Choosing a category takes the same path as Refresh, so the folders are read again as well.
void TSelectTemplateForm::ComboBox1Change()
{
    sBitBtn4Click();
}

void TSelectTemplateForm::sBitBtn4Click()
{
    // Templates copied into a category folder while the chooser was open
    // show: the folders are read again, and the categories' counts with them.
    if (templates_) {
        templates_->RereadFolders();
        const QComboBox* source = templates_->ComboBox1;
        // Rows are matched by position and only existing ones are renamed, which keeps the current
        // choice. The second test guards against a source that has grown: with 5 source rows and 4
        // here, i runs from 0 to 2 and the last two source rows are not shown.
        for (int i = 0; i < source->count() && i + 1 < ComboBox1->count(); ++i)
            ComboBox1->setItemText(i + 1, source->itemText(i));
    }
    FillList();
}

void TSelectTemplateForm::sBitBtn5Click()
{
    if (photos_)
        photos_->RereadFolders();
    FillList();
}

void TSelectTemplateForm::sBitBtn7Click()
{
    if (photos_)
        photos_->AddFromDiskTo(ImageGroup);
    // Only the count is renewed here; the grid is not filled again, as the photo panel was handed
    // the grid to add to.
    ShowCount();
}

void TSelectTemplateForm::sBitBtn12Click()
{
    if (photos_)
        photos_->AddFromWebcamTo(ImageGroup);
    ShowCount();
}

// ---------------------------------------------------------------- preview dialog

TSelectTemplatePreviewForm::TSelectTemplatePreviewForm(QWidget* owner, int mode, TImageFrame* templates,
                                                       TImageFrame* photos)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("SelectTemplatePreviewForm"));
    resize(900, 640);
    // The chooser's mode is set before the list is filled.
    chooser_ = new TSelectTemplateForm(this, templates, photos);
    chooser_->SetTemplateMode(mode);
    setWindowTitle(mode == 0 ? QStringLiteral("Please select a face picture")
                             : QStringLiteral("Please select a template"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto* sPanel1 = Panel(this, "sPanel1");
    auto* left = new QVBoxLayout(sPanel1);
    left->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(sPanel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Has the size of the empty picture set next, so the card fills the label exactly.
    Image1->setFixedSize(300, 300);
    Image1->setPixmap(EmptyPreviewPicture(300));
    left->addWidget(Image1);
    left->addStretch(1);
    auto* buttons = new QHBoxLayout;
    sBitBtn1 = Button(sPanel1, "sBitBtn1", QStringLiteral("OK"));
    sBitBtn2 = Button(sPanel1, "sBitBtn2", QStringLiteral("Close"));
    sBitBtn1->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(sBitBtn1);
    buttons->addWidget(sBitBtn2);
    left->addLayout(buttons);
    row->addWidget(sPanel1);

    sPanel5 = Panel(this, "sPanel5");
    sPanel5->setMinimumSize(569, 569);
    row->addWidget(sPanel5, 1);

    setStyleSheet(QStringLiteral("#sPanel1, #sPanel5 { background: white; border: none; border-radius: 0px; }"));
    // OK goes through its own check instead of straight to accept, unlike Close, which may reject
    // at any time.
    connect(sBitBtn1, &QPushButton::clicked, this, &TSelectTemplatePreviewForm::sBitBtn1Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TSelectTemplatePreviewForm::FormCreate()
{
    // The chooser's panel moves into sPanel5 first, so this runs after sPanel5 is made. The clicks
    // are connected once the list stands.
    chooser_->EmbedIn(sPanel5);
    chooser_->FillList();
    connect(chooser_->ImageGroup, &ChooserGrid::Clicked, this, &TSelectTemplatePreviewForm::PreviewGridClick);
    connect(chooser_->ImageGroup, &ThumbGrid::DoubleClicked, this, &TSelectTemplatePreviewForm::PreviewGridDblClick);
}

QString TSelectTemplatePreviewForm::GetSelectedPath() const
{
    return chooser_->GetSelectedPath();
}

void TSelectTemplatePreviewForm::PreviewGridClick()
{
    const QString path = chooser_->GetSelectedPath();
    // Without a path the preview keeps what it shows, be it the empty card or the last picture.
    if (!path.isEmpty())
        DrawTemplatePreview(path, Image1);
}

void TSelectTemplatePreviewForm::PreviewGridDblClick()
{
    // Without this test a double click with nothing selected would bring up the prompt of
    // sBitBtn1Click.
    if (chooser_->ImageGroup->SelectedItem() < 0)
        return;
    PreviewGridClick();
    sBitBtn1Click();
}

void TSelectTemplatePreviewForm::sBitBtn1Click()
{
    // With nothing selected the dialog stays open after the prompt, so an accepted dialog had a
    // selected item at that moment.
    if (chooser_->ImageGroup->SelectedItem() < 0) {
        ShowPrompt(QStringLiteral("Please select a Template."), QStringLiteral("Grinvale"), PromptIcon::Information,
                   PromptButtons::Ok);
        return;
    }
    accept();
}
