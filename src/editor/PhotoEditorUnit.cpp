/*
 * Runs a modal dialog in which the user crops, turns and recolours one picture, either a caller's
 * layer or a picture file. FullView holds the unadjusted picture and its mask, and WorkRecord
 * holds the crop, size and colour settings being edited. Changes from the picture view and the
 * colour form go into WorkRecord; Refresh then rebuilds the shown copy from FullView, so colour
 * shifts never pile up. Controls must exist before anything else runs, and both layers must be in
 * place before the first Refresh. OK copies WorkRecord to the caller or writes files, while Cancel
 * restores the caller's record.
 */
#include "editor/PhotoEditorUnit.h"

#include "documents/FileGRVT.h"
#include "documents/MaskHelpers.h"
#include "documents/PictureWithSideFile.h"
#include "documents/Prompt.h"
#include "editor/ColorFormUnit.h"
#include "editor/SelectionView.h"
#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/PictureIO.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// Shortest crop side in picture pixels, applied only when both sides of a selection are too short,
// so a long thin crop is still allowed.
constexpr int kMinimumSide = 5;

// The object name is what the "#sPanel..." selectors of the dialog's style sheet match, so
// renaming a panel also changes its look.
QFrame* Panel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// The buttons refuse focus so that a click on one leaves the keyboard with the picture view. A
// caption is optional; without it the button shows its icon alone.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& hint, const char* icon,
                        const QString& caption = QString())
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(QIcon(QStringLiteral(":/pictures/buttons/%1.png").arg(QLatin1String(icon))));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (!caption.isEmpty()) {
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return b;
}

// The face hint: a dashed selection with grips drawn around a figure's head,
// a little larger than the face, on a chessboard.
QPixmap FaceHintPicture()
{
    QPixmap pixmap(200, 170);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // Tiles of 10 pixels, grey where column plus row is odd: (10, 0) gives 1 and is grey, (10, 10)
    // gives 2 and stays white.
    for (int y = 0; y < 170; y += 10)
        for (int x = 0; x < 200; x += 10)
            if (((x + y) / 10) % 2)
                p.fillRect(x, y, 10, 10, QColor(210, 210, 210));
    p.setRenderHint(QPainter::Antialiasing);
    // Shoulders and head.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 110, 170));
    QPainterPath body;
    body.moveTo(40, 170);
    body.cubicTo(45, 120, 155, 120, 160, 170);
    p.drawPath(body);
    p.setBrush(QColor(238, 196, 160));
    p.drawRect(QRectF(90, 100, 20, 25));
    p.drawEllipse(QRectF(72, 40, 56, 70));
    p.setBrush(QColor(90, 60, 40));
    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock, so 0 to
    // 180 * 16 is the upper half: the hair.
    p.drawChord(QRectF(70, 36, 60, 50), 0, 180 * 16);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(87, 70, 6, 6));
    p.drawEllipse(QRectF(107, 70, 6, 6));
    p.setPen(QPen(QColor(160, 70, 70), 2));
    p.setBrush(Qt::NoBrush);
    // Starts at 200 degrees and sweeps 140, ending at 340, which is the lower part of the ellipse
    // and reads as a smile.
    p.drawArc(QRectF(90, 82, 20, 14), 200 * 16, 140 * 16);
    // The selection, a little larger than the face.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Leaves a margin around the head ellipse, which spans 72 to 128 across and 40 to 110 down, to
    // show that the selection should be larger than the face.
    const QRect sel(60, 26, 80, 96);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(sel);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    const int xs[3] = {sel.left(), sel.center().x(), sel.right()};
    const int ys[3] = {sel.top(), sel.center().y(), sel.bottom()};
    // Three by three positions without the centre one give the eight grips, each centred on its
    // corner or edge point by the offset of 3.
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 3; ++gx)
            if (gx != 1 || gy != 1)
                p.drawRect(xs[gx] - 3, ys[gy] - 3, 6, 6);
    return pixmap;
}

void TellWriteFailure(const QString& text)
{
    ShowPrompt(text, QStringLiteral("Note"), PromptIcon::Error, PromptButtons::Ok);
}

} // namespace

// ---------------------------------------------------------------- construction

TPhotoEditor::TPhotoEditor(const imaging::Layer& picture, PhotoData* record, const imaging::Layer& mask)
    : QDialog(nullptr)
{
    // Must come first: the colour form is embedded in sPanel1 and Refresh draws into ImageEn1,
    // both created here.
    CreateControls();
    Rotation = 0;
    LayerMode = true;
    if (record) {
        // Two copies are kept: WorkRecord takes the edits, SavedRecord stays as it was for Cancel
        // to put back.
        WorkRecord = *record;
        SavedRecord = *record;
    }
    // Without a caller's record the target is WorkRecord itself. Later code compares the two
    // addresses to tell this case, so that nothing is copied back. A caller's record must outlive
    // the dialog, because SizeReference also reads it while the user edits.
    TargetRecord = record ? record : &WorkRecord;

    FullView.at(0) = picture;
    FullView.at(0).ensureAlpha();
    // Crop coordinates count from the picture's own top-left corner, so the layer's place in its
    // document is dropped from this copy.
    FullView.at(0).posX = FullView.at(0).posY = 0;
    imaging::Layer maskLayer = mask;
    maskLayer.ensureAlpha();
    maskLayer.posX = maskLayer.posY = 0;
    FullView.append(std::move(maskLayer));
    // The size at opening. Rotate leaves these two alone, because SizeReference starts from them
    // and replays the turns.
    originalWidth_ = FullView[0].width();
    originalHeight_ = FullView[0].height();

    // Done before the form and the view are filled, so that both start from a crop that lies
    // within the picture.
    ClampCropToPicture();
    CreateColorForm();
    Refresh();
    ImageEn1->fit();
}

TPhotoEditor::TPhotoEditor(const QString& path) : QDialog(nullptr)
{
    CreateControls();
    Rotation = 0;
    LayerMode = false;
    FilePath = path;
    TargetRecord = &WorkRecord;
    // The form is filled with a provisional record here and gets the real values once the side
    // file has been read.
    CreateColorForm();

    // A turn of this picture that a stop cut short is settled first.
    FinishPendingSideFile(path);
    std::string error;
    imaging::Layer loaded;
    pictureLoaded_ = imaging::LoadPicture(QFile::encodeName(path).toStdString(), loaded, &error);
    if (!pictureLoaded_) {
        ShowPrompt(path, QStringLiteral("This file has been corrupted."), PromptIcon::Question, PromptButtons::Ok);
        // The dialog still opens after a failed read but can only be cancelled; Button1Click
        // refuses as well, should it be called directly.
        Button1->setEnabled(false);
    }
    loaded.posX = loaded.posY = 0;
    FullView.at(0) = std::move(loaded);
    FullView.at(0).ensureAlpha();
    // The mask layer's colour is never shown: it shares the picture's pixels.
    imaging::Layer maskLayer;
    maskLayer.bitmap = FullView[0].bitmap;
    // A fully opaque mask, which stays in use when there is no side file or it cannot be loaded.
    maskLayer.alpha = imaging::Plane(FullView[0].width(), FullView[0].height(), 255);
    maskLayer.fitDisplayToBitmap();
    FullView.append(std::move(maskLayer));
    originalWidth_ = FullView[0].width();
    originalHeight_ = FullView[0].height();

    WorkRecord = DefaultPhotoData();
    // Crop corners are inclusive: a picture of 800 x 600 gives 0, 0, 799, 599.
    WorkRecord.CropRect = PixelBox{0, 0, FullView[0].width() - 1, FullView[0].height() - 1};
    WorkRecord.IsText = false;
    WorkRecord.setFileName(path);

    // Another picture's side file under this base name is not read.
    const QString sidePath = OwnedSideFile(path);
    if (pictureLoaded_ && !sidePath.isEmpty() && QFileInfo(sidePath).isFile()) {
        TFileGRVT side;
        side.SkipThumb = true; // the thumb would decode the whole picture again
        if (side.LoadFromFile(sidePath)) {
            imaging::Plane& alpha = FullView[1].alpha;
            // The stored mask need not have the picture's size, while the turns and the display
            // expect the two planes to match.
            alpha = MaskSizedTo(side.GetMask(), alpha.width(), alpha.height());
            // Replaces the whole record, file name included, which is why Button1Click and
            // CurrentCrop set the name again from FilePath.
            WorkRecord = side.GetPhotoData();
        } else {
            ShowPrompt(sidePath, QStringLiteral("This file has been corrupted."), PromptIcon::Question,
                       PromptButtons::Ok);
        }
    }
    ClampCropToPicture();
    // A size that an earlier crop left behind is taken as the crop shows it:
    // OK writes a record whose size agrees with its crop.
    FitRecordSizeToCrop(WorkRecord, FullView[0].width(), FullView[0].height());
    // Taken only after the crop and size have been settled, since SizeReference uses this copy as
    // the scale for every later crop in file mode.
    openedRecord_ = WorkRecord;
    ColorForm->SetValues(WorkRecord);
    Refresh();
    ImageEn1->fit();
}

TPhotoEditor::~TPhotoEditor()
{
    // An embedded picture area is a child of its host, not of this dialog.
    delete embeddedArea_.data();
}

// Needs sPanel1 from CreateControls. The form reports edits through OnChange, and ColorChanged
// merges them into WorkRecord.
void TPhotoEditor::CreateColorForm()
{
    ColorForm = new TColorForm(this);
    ColorForm->SetValues(WorkRecord);
    ColorForm->OnChange = [this](PhotoData* record) { ColorChanged(record); };
    ColorForm->EmbedIn(sPanel1);
}

void TPhotoEditor::CreateControls()
{
    setObjectName("PhotoEditor");
    setWindowTitle("Crop Editor");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(760, 610);
    // The main window's panels of the same names have a look of their own.
    setStyleSheet("#sPanel1, #sPanel3, #sPanel8, #sPanel9 { background: transparent; border: none; }"
                  "#sPanel7 QToolButton, #sPanel8 QToolButton { color: #23324a; font-weight: normal; }");
    resize(980, 660);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(8);

    // ---- the picture area
    sPanel3 = Panel(this, "sPanel3");
    auto* area = new QVBoxLayout(sPanel3);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(4);
    auto* labels = new QHBoxLayout();
    Label1 = new QLabel("Image Size:", sPanel3);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("New Size:", sPanel3);
    Label2->setObjectName("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    labels->addWidget(Label1);
    labels->addSpacing(24);
    labels->addWidget(Label2);
    labels->addStretch(1);
    area->addLayout(labels);

    ImageEn1 = new SelectionView(sPanel3);
    ImageEn1->setObjectName("ImageEn1");
    ImageEn1->setMinimumSize(320, 240);
    // The stretch of 1 gives the spare height to the picture; the labels above and the button bar
    // below keep their own.
    area->addWidget(ImageEn1, 1);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(2);
    ZoomBigButton = ToolButton(sPanel3, "ZoomBigButton", "Zoom In", "zoom_in");
    ZoomSmallButton = ToolButton(sPanel3, "ZoomSmallButton", "Zoom Out", "zoom_out");
    ZoomFit = ToolButton(sPanel3, "ZoomFit", "Fit to Screen", "zoom_fit");
    ZoomNormal = ToolButton(sPanel3, "ZoomNormal", "Normal Size", "zoom_normal");
    for (QToolButton* b : {ZoomBigButton, ZoomSmallButton, ZoomFit, ZoomNormal})
        bar->addWidget(b);
    bar->addStretch(1);
    // A panel with "Rotate 90" (clockwise) and "Rotate -90".
    auto turnPanel = [](QWidget* parent, const char* name, const char* clockwise, const char* anticlockwise,
                        QToolButton*& cw, QToolButton*& acw) {
        QFrame* panel = Panel(parent, name);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        cw = ToolButton(panel, clockwise, "Rotate 90 Degrees", "rotate_right", "Rotate 90");
        acw = ToolButton(panel, anticlockwise, "Rotate -90 Degrees", "rotate_left", "Rotate -90");
        row->addWidget(cw);
        row->addWidget(acw);
        return panel;
    };
    sPanel8 = turnPanel(sPanel3, "sPanel8", "sBitBtn2", "sBitBtn3", sBitBtn2, sBitBtn3);
    // Stays hidden in the dialog, where sPanel7 offers the same turns. EmbedIn shows it, because
    // the side column does not move with the picture area.
    sPanel8->hide();
    bar->addWidget(sPanel8);
    area->addLayout(bar);
    outer->addWidget(sPanel3, 1);

    // ---- the column beside it
    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    sPanel9 = Panel(this, "sPanel9");
    auto* hint = new QVBoxLayout(sPanel9);
    hint->setContentsMargins(0, 0, 0, 0);
    Label3 = new QLabel("Selecting the Face\r\nThe select range is bigger than the face", sPanel9);
    Label3->setObjectName("Label3");
    Label3->setWordWrap(true);
    Image1 = new QLabel(sPanel9);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(200, 170);
    Image1->setPixmap(FaceHintPicture());
    hint->addWidget(Label3);
    hint->addWidget(Image1);
    // Hidden until ShowFaceHint asks for it.
    sPanel9->hide();
    column->addWidget(sPanel9);

    sPanel7 = turnPanel(this, "sPanel7", "sBitBtn6", "sBitBtn1", sBitBtn6, sBitBtn1);
    column->addWidget(sPanel7);

    sPanel1 = Panel(this, "sPanel1");
    sPanel1->setFixedSize(232, 151);
    column->addWidget(sPanel1);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    column->addLayout(buttons);
    outer->addLayout(column);

    // The dialog closes only if Button1Click succeeds; after a failed write it stays open with the
    // edits intact.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (Button1Click())
            done(ResultOk);
    });
    // Cancel, Escape and the close box all back out the same way.
    connect(Button2, &QPushButton::clicked, this, &TPhotoEditor::reject);
    // Positive angles turn anticlockwise in Rotate, so the clockwise buttons captioned "Rotate 90"
    // pass -90.
    for (QToolButton* b : {sBitBtn6, sBitBtn2})
        connect(b, &QToolButton::clicked, this, [this] { Rotate(-90); });
    for (QToolButton* b : {sBitBtn1, sBitBtn3})
        connect(b, &QToolButton::clicked, this, [this] { Rotate(90); });
    connect(ZoomBigButton, &QToolButton::clicked, this, &TPhotoEditor::ZoomBigButtonClick);
    connect(ZoomSmallButton, &QToolButton::clicked, this, &TPhotoEditor::ZoomSmallButtonClick);
    connect(ZoomFit, &QToolButton::clicked, this, &TPhotoEditor::ZoomFitClick);
    connect(ZoomNormal, &QToolButton::clicked, this, &TPhotoEditor::ZoomNormalClick);
    connect(ImageEn1, &SelectionView::selectionChanged, this, &TPhotoEditor::ImageEn1SelectionChange);
    connect(ImageEn1, &LayerView::doubleClicked, this, [this] { ImageEn1DblClick(); });
    connect(ImageEn1, &LayerView::viewChanged, this, [this] { ImageEn1ViewChange(); });
}

// ---------------------------------------------------------------- interfaces

void TPhotoEditor::ShowFaceHint() { sPanel9->show(); }

// Moves only the picture area into the host; the colour form and the OK and Cancel buttons remain
// in the dialog. A null host changes nothing.
void TPhotoEditor::EmbedIn(QWidget* host)
{
    if (!host)
        return;
    sPanel8->show();
    embeddedArea_ = sPanel3;
    sPanel3->setParent(host);
    // In a host without a layout the area is sized once and does not follow later resizing of the
    // host.
    if (QLayout* layout = host->layout())
        layout->addWidget(sPanel3);
    else
        sPanel3->setGeometry(host->rect());
    // QWidget::setParent hides the widget, so it has to be shown again.
    sPanel3->show();
    // Applies the new geometry at once; otherwise fit() would measure the view at its old size.
    if (QLayout* layout = sPanel3->layout())
        layout->activate();
    ImageEn1->fit();
}

void TPhotoEditor::ColorChanged(PhotoData* record)
{
    if (!record)
        return;
    // The form's record is merged through TakeColours rather than assigned whole, since WorkRecord
    // also carries the crop and size chosen in the view.
    TakeColours(WorkRecord, *record);
    Refresh();
}

// ---------------------------------------------------------------- the view

void TPhotoEditor::Refresh()
{
    {
        // The lock covers the whole rebuild, during which the layer is half replaced and the
        // selection is gone; the view is repainted after the block ends.
        LayerView::PaintLock lock(ImageEn1);
        ImageEn1->deselect();
        imaging::Layer& shown = ImageEn1->layers().at(0);
        const imaging::Layer& picture = FullView[0];
        shown.bitmap = picture.bitmap;
        // In layer mode the caller's mask may differ in size from the picture, so the shown alpha
        // is made to fit without altering FullView[1].
        shown.alpha = MaskSizedTo(FullView[1].alpha, picture.width(), picture.height());
        shown.ensureAlpha();
        shown.fitDisplayToBitmap();
        shown.posX = shown.posY = 0;
        // Out-of-range settings are brought into range only for display; WorkRecord keeps its
        // values. Neutral values skip the pass over the pixels, and contrast is applied after the
        // hue, saturation and brightness shift.
        const int hue = WrappedHue(WorkRecord.Hue);
        const int saturation = ClampedColourOffset(WorkRecord.Saturation);
        const int value = ClampedColourOffset(WorkRecord.Brightness);
        if (hue != 0 || saturation != 0 || value != 0)
            imaging::HSVShift(shown, hue, saturation, value);
        const int contrast = ClampedColourOffset(WorkRecord.Contrast);
        if (contrast != 0)
            imaging::Contrast(shown, contrast);
        ImageEn1->layerChanged(0);
        SelectCrop();
        UpdateSizeLabels();
    }
    ImageEn1->repaintView();
}

// Writes the crop as it falls on the picture back into WorkRecord. An empty result leaves the
// record as it was.
void TPhotoEditor::ClampCropToPicture()
{
    const imaging::Rect r = EffectiveCropRect(WorkRecord.CropRect, FullView[0].width(), FullView[0].height());
    if (!r.isEmpty())
        WorkRecord.CropRect = PixelBox{r.left, r.top, r.right, r.bottom};
}

void TPhotoEditor::SelectCrop()
{
    const imaging::Rect r = EffectiveCropRect(WorkRecord.CropRect, FullView[0].width(), FullView[0].height());
    // The record's right and bottom are inclusive while select() takes the end past them, hence +
    // 1: columns 0 to 99 are passed as 0 and 100.
    if (!r.isEmpty())
        ImageEn1->select(r.left, r.top, r.right + 1, r.bottom + 1);
}

void TPhotoEditor::UpdateSizeLabels()
{
    Label1->setText(QStringLiteral("Image Size: %1 x %2").arg(FullView[0].width()).arg(FullView[0].height()));
    const PixelBox& c = WorkRecord.CropRect;
    // The corners are inclusive, so 10 to 29 counts as 20. Widening before the subtraction keeps
    // extreme stored corners from overflowing 32 bits.
    const long long w = std::llabs((long long)c.Right - c.Left + 1);
    const long long h = std::llabs((long long)c.Bottom - c.Top + 1);
    Label2->setText(QStringLiteral("New Size: %1 x %2").arg(w).arg(h));
}

// ---------------------------------------------------------------- selection

void TPhotoEditor::ScaledSize(const PhotoData& reference, int pictureWidth, int pictureHeight, int w1, int h1,
                              std::int32_t& width, std::int32_t& height)
{
    // The reference crop as the picture it was made for takes it (an unset
    // crop is the whole picture).
    const imaging::Rect c = EffectiveCropRect(reference.CropRect, pictureWidth, pictureHeight);
    const long long w0 = c.isEmpty() ? 0 : c.width();
    const long long h0 = c.isEmpty() ? 0 : c.height();
    // No reference crop means no ratio to scale by and a division by zero below, so the stored
    // size is passed through.
    if (w0 == 0 || h0 == 0) {
        width = reference.Width;
        height = reference.Height;
        return;
    }
    // 64-bit products, truncated toward zero; a side never drops below 1. A
    // stored side <= 0 (follow the crop) stays as it is.
    auto side = [](std::int32_t stored, long long n, long long d) {
        if (stored <= 0)
            return stored;
        // A layer 300 wide made from a crop 200 wide becomes 300 * 100 / 200 = 150 for a crop of
        // 100, and 49 for a crop of 33.
        return std::int32_t(std::clamp<long long>((long long)stored * n / d, 1, kMaxLayerSide));
    };
    width = side(reference.Width, w1, w0);
    height = side(reference.Height, h1, h0);
}

void TPhotoEditor::ImageEn1SelectionChange()
{
    if (!ImageEn1->hasSelection()) {
        // A click without dragging: the crop stays selected.
        {
            LayerView::PaintLock lock(ImageEn1);
            // Selecting the crop again would otherwise signal a selection change and enter this
            // handler a second time.
            const QSignalBlocker block(ImageEn1);
            SelectCrop();
        }
        UpdateSizeLabels();
        return;
    }
    imaging::Rect s = ImageEn1->selection();
    TakeSelection(s);

    if (s.right - s.left < kMinimumSide && s.bottom - s.top < kMinimumSide) {
        // The smallest crop: 5 x 5 from the selection's top-left corner, moved
        // back inside the picture where it would stick out.
        const int pw = FullView[0].width(), ph = FullView[0].height();
        // In a picture 100 wide a selection starting at 98 is moved to 95. If the picture is
        // narrower than 5, the inner limit is negative and the outer max makes it 0.
        const int x = std::max(0, std::min(s.left, pw - kMinimumSide));
        const int y = std::max(0, std::min(s.top, ph - kMinimumSide));
        ImageEn1->select(x, y, x + kMinimumSide, y + kMinimumSide);
        // Read back so that the record holds what the view really selected, with inclusive
        // corners.
        s = ImageEn1->selection();
        WorkRecord.CropRect = PixelBox{s.left, s.top, s.right, s.bottom};
        // Replaces the scaled size that TakeSelection has just stored: the smallest crop is shown
        // at one layer pixel per picture pixel.
        WorkRecord.Width = kMinimumSide;
        WorkRecord.Height = kMinimumSide;
        UpdateSizeLabels();
    }
}

void TPhotoEditor::ImageEn1DblClick()
{
    if (FullView[0].empty())
        return;
    ImageEn1->selectAll();
    TakeSelection(ImageEn1->selection());
}

void TPhotoEditor::TakeSelection(const imaging::Rect& s)
{
    // Common end of dragging and double-clicking. SizeReference returns a copy, so writing the new
    // Width and Height into WorkRecord cannot disturb the reference halfway through.
    WorkRecord.CropRect = PixelBox{s.left, s.top, s.right, s.bottom};
    UpdateSizeLabels();
    // The layer keeps its scale whatever chose the crop: a whole-picture crop
    // shows the whole picture at the size it has on the screen.
    ScaledSize(SizeReference(), FullView[0].width(), FullView[0].height(), s.width(), s.height(), WorkRecord.Width,
               WorkRecord.Height);
}

PhotoData TPhotoEditor::SizeReference() const
{
    // A layer without a record of the caller's: the record being edited.
    if (LayerMode && TargetRecord == &WorkRecord)
        return WorkRecord;
    // The record as it was opened (the caller's, or the side file's), on the
    // picture as it was opened, turned as the picture has been, so that a
    // width is compared with a width. A library picture thus keeps its scale
    // while its crop changes, as a layer does.
    PhotoData reference = LayerMode ? *TargetRecord : openedRecord_;
    int w = originalWidth_, h = originalHeight_;
    const imaging::Rect c = EffectiveCropRect(reference.CropRect, w, h);
    PixelBox crop{c.left, c.top, c.right, c.bottom};
    // Rotation counts anticlockwise quarter turns from 0 to 3, so one clockwise turn, stored as
    // 270, is replayed as three. The sides are swapped after each step because TurnedCrop needs
    // the size before its turn.
    for (int turns = Rotation / 90; turns > 0; --turns) {
        crop = TurnedCrop(crop, w, h, 90);
        std::swap(w, h);
        std::swap(reference.Width, reference.Height);
    }
    reference.CropRect = crop;
    return reference;
}

// ---------------------------------------------------------------- quarter turns

PixelBox TPhotoEditor::TurnedCrop(const PixelBox& c, int w, int h, int angle)
{
    // w and h are the size before the turn. In a picture of 100 x 50 the crop 10, 5, 29, 14
    // becomes 5, 70, 14, 89 at 90 degrees and 35, 10, 44, 29 at -90; its 20 x 10 pixels become 10
    // x 20 either way.
    if (angle == 90)
        return PixelBox{c.Top, w - 1 - c.Right, c.Bottom, w - 1 - c.Left};
    return PixelBox{h - 1 - c.Bottom, c.Left, h - 1 - c.Top, c.Right};
}

void TPhotoEditor::Rotate(int angle)
{
    // Other angles must stop here, since TurnedCrop treats everything but 90 as -90.
    if (angle != 90 && angle != -90)
        return;
    // Size and selection are taken before the turn: TurnedCrop needs the old size, and Refresh
    // clears the selection.
    const int w = FullView[0].width(), h = FullView[0].height();
    PixelBox crop = WorkRecord.CropRect;
    if (ImageEn1->hasSelection()) {
        const imaging::Rect s = ImageEn1->selection();
        crop = PixelBox{s.left, s.top, s.right, s.bottom};
    }
    {
        // The view's copy shares the picture and the mask: it lets go of them
        // first, so that the turn holds the picture at most twice.
        LayerView::PaintLock lock(ImageEn1);
        imaging::Layer& shown = ImageEn1->layers().at(0);
        shown.bitmap = imaging::Bitmap();
        shown.alpha = imaging::Plane();
        imaging::Rotate(FullView[0], double(angle));
        FullView[0].posX = FullView[0].posY = 0;
        // Only the mask layer's alpha counts; its colour shares the picture's.
        imaging::Layer& mask = FullView[1];
        imaging::RotateQuarters(mask.alpha, angle);
        // Lets go of the mask layer's old colour pixels and points it at the turned picture.
        mask.bitmap = FullView[0].bitmap;
        mask.fitDisplayToBitmap();
        mask.posX = mask.posY = 0;
    }
    WorkRecord.CropRect = TurnedCrop(crop, w, h, angle);
    // Kept within 0 to 270: from 0, a turn of -90 gives 270, and a further 90 brings it back to 0.
    Rotation = ((Rotation + angle) % 360 + 360) % 360;
    std::swap(WorkRecord.Width, WorkRecord.Height);
    Refresh();
}

// ---------------------------------------------------------------- OK and Cancel

bool TPhotoEditor::Button1Click()
{
    // A key that goes down from here on belongs to a note OK may show.
    escape_.Forget();
    // In file mode the files are written first, and a failure returns false so that the caller
    // keeps the dialog open. In layer mode nothing goes to disk; the record is only handed back.
    if (!LayerMode) {
        if (!pictureLoaded_)
            return false;
        WorkRecord.setFileName(FilePath);
        if (!WriteFiles())
            return false;
    }
    if (TargetRecord != &WorkRecord)
        *TargetRecord = WorkRecord;
    return true;
}

// Hands out copies of the current state without saving. The picture is turned as the user left it
// but has no colour changes applied; those are only in the record. On false the outputs are
// untouched.
bool TPhotoEditor::CurrentCrop(imaging::Layer& picture, imaging::Plane& mask, PhotoData& record) const
{
    if (LayerMode || !pictureLoaded_)
        return false;
    picture = FullView[0];
    mask = FullView[1].alpha;
    record = WorkRecord;
    record.setFileName(FilePath);
    return true;
}

bool TPhotoEditor::WriteFiles()
{
    // Only a turned picture needs its own file rewritten. Four turns the same way bring Rotation
    // back to 0, and then just the side file is written.
    if (Rotation != 0) {
        // The turned picture and its side file change together or not at all.
        QString error;
        if (WritePictureWithSideFile(FilePath, FullView[0], FullView[1].alpha, WorkRecord, error))
            return true;
        TellWriteFailure(error);
        return false;
    }
    // Asked before anything is written; an empty answer means the side file may be written.
    const QString refusal = SideFileWriteRefusal(FilePath);
    if (!refusal.isEmpty()) {
        TellWriteFailure(refusal);
        return false;
    }
    const QString sidePath = SideFilePath(FilePath);
    TFileGRVT side;
    if (side.WriteToFile(sidePath, FullView[1].alpha, WorkRecord))
        return true;
    QString text = QStringLiteral("Unable to write to %1").arg(sidePath);
    if (!side.ErrorString().isEmpty())
        text += "\n" + side.ErrorString();
    TellWriteFailure(text);
    return false;
}

// Puts the caller's record back to its state at opening but does not close the dialog; reject()
// does both.
void TPhotoEditor::Button2Click()
{
    if (LayerMode && TargetRecord && TargetRecord != &WorkRecord)
        *TargetRecord = SavedRecord;
}

// QDialog also sends the close box here, so each way of backing out restores the record and ends
// with ResultCancel instead of QDialog's own code.
void TPhotoEditor::reject()
{
    Button2Click();
    done(ResultCancel);
}

// ---------------------------------------------------------------- zoom and keys

void TPhotoEditor::ZoomBigButtonClick() { ImageEn1->setZoom(ImageEn1->zoom() + 10); }
// Zooming out takes half the step of zooming in: from 100, one step in asks for 110 and one step
// out then asks for 105.
void TPhotoEditor::ZoomSmallButtonClick() { ImageEn1->setZoom(ImageEn1->zoom() - 5); }
void TPhotoEditor::ZoomFitClick() { ImageEn1->fit(); }
void TPhotoEditor::ZoomNormalClick() { ImageEn1->setZoom(100); }

// Each button is enabled only while pressing it would change the zoom.
void TPhotoEditor::ImageEn1ViewChange()
{
    ZoomNormal->setEnabled(ImageEn1->zoom() != 100);
    ZoomFit->setEnabled(ImageEn1->zoom() != ImageEn1->fitZoom());
}

void TPhotoEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the first showing only, so a dialog shown again stays where the user moved it.
    if (!placed_) {
        placed_ = true;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    ImageEn1->setFocus();
    // The fit made in the constructor came before the window had its final layout, so it is
    // repeated here. The buttons are then updated directly, even if the zoom did not change.
    ImageEn1->fit();
    ImageEn1ViewChange();
}

void TPhotoEditor::keyPressEvent(QKeyEvent* event)
{
    // Closes on release, and only when it went down here.
    if (escape_.TakePress(event))
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_0:
            ZoomFitClick();
            return;
        case Qt::Key_Minus:
            ZoomSmallButtonClick();
            return;
        case Qt::Key_Plus:
        // On many keyboards plus is the shifted equals key, so Ctrl with the unshifted key zooms
        // in too.
        case Qt::Key_Equal:
            ZoomBigButtonClick();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

void TPhotoEditor::keyReleaseEvent(QKeyEvent* event)
{
    bool close = false;
    // A release that the tracker takes is used up even when it does not ask to close, and so does
    // not reach QDialog.
    if (escape_.TakeRelease(event, close)) {
        if (close)
            reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
