/*
 * Runs a dialog that shows a picture at a chosen size with an optional face inset, and hands the
 * flattened result to callbacks that save, mail, print or preview it. The number fields lead:
 * handlers change them and call RenderPreview, which rebuilds the layers of ImageEn1, and the
 * outputs flatten those same layers. insetAtAnchor_ and userInsetAt_ decide where the inset goes
 * when the size changes. previewFromFields_ is true only after a complete rebuild, and those four
 * outputs refuse without it. The picture and face should be set before the dialog is shown.
 */
#include "output/ExportFormUnit.h"

#include "documents/Mail.h"
#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "imaging/Geometry.h"
#include "imaging/PictureIO.h"
#include "output/ExportCompose.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <new>

namespace {

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint,
                            const QString& icon = QString())
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    if (!icon.isEmpty()) {
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(24, 24));
        // Text goes under the icon only when there is both; a button without an icon keeps Qt's
        // default style.
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    }
    // Without focus, a click on the button leaves the caret in the number field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit* MakeNumberField(QWidget* parent, const char* name, bool allowSign)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(QLatin1String(name));
    // Whole numbers only; X and Y may be negative once the inset is dragged
    // past the left or top edge.
    const QRegularExpression digits(allowSign ? QStringLiteral("-?\\d{0,6}") : QStringLiteral("\\d{0,6}"));
    // The pattern also lets an empty text and a lone minus through, as steps on the way to a
    // number; FieldNumber turns those down. The field owns the validator.
    e->setValidator(new QRegularExpressionValidator(digits, e));
    e->setMaximumWidth(80);
    return e;
}

QString ButtonPicture(const char* name) { return QStringLiteral(":/pictures/buttons/%1.png").arg(QLatin1String(name)); }

// A field's whole number; false when it is empty or not a number.
bool FieldNumber(const QLineEdit* field, int& value)
{
    bool ok = false;
    // When the text is no number toInt gives 0, so value is overwritten and only the result tells
    // a real 0 from a failure.
    value = field->text().trimmed().toInt(&ok);
    return ok;
}

} // namespace

TExportForm::TExportForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("ExportForm");
    setWindowTitle("Export");
    // FormCreate: the two views that hold what was handed in.
    PictureView = std::make_unique<imaging::LayerStack>();
    FaceView = std::make_unique<imaging::LayerStack>();
    // The handlers connected here read PictureView and FaceView, so both stacks are made first.
    CreateControls();

    // On cancel this returns false and leaves colour as it was, which sPanel1Click relies on to
    // keep the old border colour.
    ChooseColor = [this](QColor& colour) {
        const QColor chosen = QColorDialog::getColor(colour, this, QString());
        if (!chosen.isValid())
            return false;
        colour = chosen;
        return true;
    };
}

TExportForm::~TExportForm() = default;

// Builds the widgets, gives them their starting values and connects the signals last, so that none
// of the starting values sets off a handler.
void TExportForm::CreateControls()
{
    resize(865, 682);
    setMinimumSize(865, 680);

    auto* outer = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout();
    outer->addLayout(middle, 1);

    ImageEn1 = new LayerView(this);
    ImageEn1->setObjectName("ImageEn1");
    ImageEn1->setBackground(Qt::white);
    ImageEn1->setMoveLayers(true);
    ImageEn1->setMinimumSize(560, 520);
    middle->addWidget(ImageEn1, 1);

    auto* side = new QVBoxLayout();
    middle->addLayout(side);

    // Size.
    auto* sizeRow = new QHBoxLayout();
    sizeRow->addWidget(new QLabel("Size:", this));
    sDecimalSpinEdit1 = MakeNumberField(this, "sDecimalSpinEdit1", false);
    sDecimalSpinEdit2 = MakeNumberField(this, "sDecimalSpinEdit2", false);
    sizeRow->addWidget(sDecimalSpinEdit1);
    sizeRow->addWidget(new QLabel("x", this));
    sizeRow->addWidget(sDecimalSpinEdit2);
    sSpeedButton1 = MakeToolButton(this, "sSpeedButton1", QString(), "Constrain",
                                   QStringLiteral(":/pictures/output/constrain.png"));
    sSpeedButton1->setCheckable(true);
    sSpeedButton2 = MakeToolButton(this, "sSpeedButton2", QString(), "Reset", ButtonPicture("reset"));
    sizeRow->addWidget(sSpeedButton1);
    sizeRow->addWidget(sSpeedButton2);
    side->addLayout(sizeRow);

    // Face position.
    sCheckBox1 = new QCheckBox("Face Position", this);
    sCheckBox1->setObjectName("sCheckBox1");
    side->addWidget(sCheckBox1);
    sGroupBox1 = new QGroupBox(this);
    sGroupBox1->setObjectName("sGroupBox1");
    auto* group = new QVBoxLayout(sGroupBox1);
    auto* anchors = new QGridLayout();
    AnchorGroup = new QButtonGroup(this);
    AnchorGroup->setExclusive(true);
    static const char* const kAnchorHints[9] = {"Top Left",    "Top Center",    "Top Right",
                                                "Middle Left", "Center",        "Middle Right",
                                                "Bottom Left", "Bottom Center", "Bottom Right"};
    // The button ids 0 to 8 follow the order of the Anchor values, so the checked id can go
    // straight to AnchorPosition. For example, i = 5 sits in row 1, column 2 and is MiddleRight.
    // The names run from sSpeedButton3 to sSpeedButton11.
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = "sSpeedButton" + QByteArray::number(3 + i);
        QToolButton* b = MakeToolButton(sGroupBox1, name.constData(), QString(), kAnchorHints[i],
                                        QStringLiteral(":/pictures/output/anchor%1.png").arg(i));
        b->setCheckable(true);
        b->setIconSize(QSize(28, 22));
        AnchorButtons[i] = b;
        AnchorGroup->addButton(b, i);
        anchors->addWidget(b, i / 3, i % 3);
    }
    group->addLayout(anchors);

    auto* xy = new QHBoxLayout();
    xy->addWidget(new QLabel("X:", sGroupBox1));
    sDecimalSpinEdit3 = MakeNumberField(sGroupBox1, "sDecimalSpinEdit3", true);
    xy->addWidget(sDecimalSpinEdit3);
    xy->addWidget(new QLabel("Y:", sGroupBox1));
    sDecimalSpinEdit4 = MakeNumberField(sGroupBox1, "sDecimalSpinEdit4", true);
    xy->addWidget(sDecimalSpinEdit4);
    group->addLayout(xy);

    auto* alphaRow = new QHBoxLayout();
    alphaRow->addWidget(new QLabel("Alpha:", sGroupBox1));
    sTrackBar1 = new QSlider(Qt::Horizontal, sGroupBox1);
    sTrackBar1->setObjectName("sTrackBar1");
    // In percent; RenderPreview turns it into the layer's 0 to 255.
    sTrackBar1->setRange(0, 100);
    sTrackBar1->setValue(100);
    alphaRow->addWidget(sTrackBar1);
    group->addLayout(alphaRow);

    auto* scaleRow = new QHBoxLayout();
    scaleRow->addWidget(new QLabel("Size:", sGroupBox1));
    // A QButtonGroup is exclusive unless told otherwise, so checking one scale releases the
    // others.
    auto* scales = new QButtonGroup(this);
    sSpeedButton12 = MakeToolButton(sGroupBox1, "sSpeedButton12", "1 x", QString());
    sSpeedButton13 = MakeToolButton(sGroupBox1, "sSpeedButton13", "1.5 x", QString());
    sSpeedButton14 = MakeToolButton(sGroupBox1, "sSpeedButton14", "2 x", QString());
    for (QToolButton* b : {sSpeedButton12, sSpeedButton13, sSpeedButton14}) {
        b->setCheckable(true);
        scales->addButton(b);
        scaleRow->addWidget(b);
    }
    sSpeedButton12->setChecked(true);
    group->addLayout(scaleRow);

    sCheckBox2 = new QCheckBox("Boder", sGroupBox1);
    sCheckBox2->setObjectName("sCheckBox2");
    group->addWidget(sCheckBox2);
    auto* borderRow = new QHBoxLayout();
    sLabel4 = new QLabel("Color:", sGroupBox1);
    sLabel4->setObjectName("sLabel4");
    sPanel1 = new QPushButton(sGroupBox1);
    sPanel1->setObjectName("sPanel1");
    sPanel1->setFixedSize(40, 22);
    sPanel1->setFocusPolicy(Qt::NoFocus);
    sLabel6 = new QLabel("Width:", sGroupBox1);
    sLabel6->setObjectName("sLabel6");
    sDecimalSpinEdit5 = MakeNumberField(sGroupBox1, "sDecimalSpinEdit5", false);
    borderRow->addWidget(sLabel4);
    borderRow->addWidget(sPanel1);
    borderRow->addWidget(sLabel6);
    borderRow->addWidget(sDecimalSpinEdit5);
    group->addLayout(borderRow);
    side->addWidget(sGroupBox1);
    side->addStretch(1);
    SetBorderColor(Qt::white);

    // Output buttons, zoom and Close.
    auto* bottom = new QHBoxLayout();
    ZoomBigButton = MakeToolButton(this, "ZoomBigButton", QString(), "Zoom In", ButtonPicture("zoom_in"));
    ZoomSmallButton = MakeToolButton(this, "ZoomSmallButton", QString(), "Zoom Out", ButtonPicture("zoom_out"));
    ZoomFit = MakeToolButton(this, "ZoomFit", QString(), "Fit to Screen", ButtonPicture("zoom_fit"));
    ZoomNormal = MakeToolButton(this, "ZoomNormal", QString(), "Normal Size", ButtonPicture("zoom_normal"));
    for (QToolButton* b : {ZoomBigButton, ZoomSmallButton, ZoomFit, ZoomNormal})
        bottom->addWidget(b);
    bottom->addStretch(1);
    sSpeedButton19 = MakeToolButton(this, "sSpeedButton19", " Preview", "Preview", ButtonPicture("preview"));
    sBitBtn4 = MakeToolButton(this, "sBitBtn4", "Save", "Save", ButtonPicture("save"));
    sBitBtn6 = MakeToolButton(this, "sBitBtn6", "Mail", "Mail to Friends", ButtonPicture("mail"));
    sBitBtn5 = MakeToolButton(this, "sBitBtn5", "Print", "Print", ButtonPicture("print"));
    sSpeedButton15 = MakeToolButton(this, "sSpeedButton15", "Facebook", "Upload to facebook", ButtonPicture("upload"));
    for (QToolButton* b : {sSpeedButton19, sBitBtn4, sBitBtn6, sBitBtn5, sSpeedButton15}) {
        b->setMinimumWidth(60);
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    sButton1 = new QPushButton("Close", this);
    sButton1->setObjectName("sButton1");
    // A push button in a dialog is an auto-default one, so without this Enter in a number field
    // could press Close.
    sButton1->setAutoDefault(false);
    bottom->addWidget(sButton1);
    outer->addLayout(bottom);

    // Connections.
    connect(sDecimalSpinEdit1, &QLineEdit::textChanged, this, &TExportForm::sDecimalSpinEdit1Change);
    connect(sDecimalSpinEdit2, &QLineEdit::textChanged, this, &TExportForm::sDecimalSpinEdit2Change);
    // These three fields touch the inset alone and go straight to the rebuild; width and height
    // have handlers of their own because they also move the inset.
    for (QLineEdit* e : {sDecimalSpinEdit3, sDecimalSpinEdit4, sDecimalSpinEdit5})
        connect(e, &QLineEdit::textChanged, this, &TExportForm::RenderPreview);
    // X or Y typed by the user: the inset no longer follows its anchor.
    for (QLineEdit* e : {sDecimalSpinEdit3, sDecimalSpinEdit4})
        connect(e, &QLineEdit::textEdited, this, [this] {
            insetAtAnchor_ = false;
            int value = 0;
            // Both fields are read whichever one was edited. Typing X = 50 for an inset anchored
            // at (20, 300) therefore stores (50, 300), while a field without a number keeps its
            // stored coordinate.
            if (FieldNumber(sDecimalSpinEdit3, value))
                userInsetAt_.setX(value);
            if (FieldNumber(sDecimalSpinEdit4, value))
                userInsetAt_.setY(value);
        });
    connect(sTrackBar1, &QSlider::valueChanged, this, &TExportForm::RenderPreview);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TExportForm::sSpeedButton2Click);
    connect(sCheckBox1, &QCheckBox::clicked, this, &TExportForm::sCheckBox1Click);
    connect(sCheckBox2, &QCheckBox::clicked, this, &TExportForm::sCheckBox2Click);
    connect(sPanel1, &QPushButton::clicked, this, &TExportForm::sPanel1Click);
    for (QToolButton* b : AnchorButtons)
        connect(b, &QToolButton::clicked, this, &TExportForm::sSpeedButton3Click);
    for (QToolButton* b : {sSpeedButton12, sSpeedButton13, sSpeedButton14})
        connect(b, &QToolButton::clicked, this, &TExportForm::sSpeedButton12Click);
    connect(ImageEn1, &LayerView::layerMovedByPointer, this, &TExportForm::ImageEn1LayerNotify);
    connect(ImageEn1, &LayerView::viewChanged, this, &TExportForm::ImageEn1ViewChange);
    connect(ZoomBigButton, &QToolButton::clicked, this, &TExportForm::ZoomBigButtonClick);
    connect(ZoomSmallButton, &QToolButton::clicked, this, &TExportForm::ZoomSmallButtonClick);
    connect(ZoomFit, &QToolButton::clicked, this, &TExportForm::ZoomFitClick);
    connect(ZoomNormal, &QToolButton::clicked, this, &TExportForm::ZoomNormalClick);
    connect(sSpeedButton19, &QToolButton::clicked, this, &TExportForm::sSpeedButton19Click);
    connect(sBitBtn4, &QToolButton::clicked, this, &TExportForm::sBitBtn4Click);
    connect(sBitBtn6, &QToolButton::clicked, this, &TExportForm::sBitBtn6Click);
    connect(sBitBtn5, &QToolButton::clicked, this, &TExportForm::sBitBtn5Click);
    connect(sSpeedButton15, &QToolButton::clicked, this, &TExportForm::sSpeedButton15Click);
    // The result 1 equals QDialog::Accepted, whereas Escape goes through reject and gives 0.
    connect(sButton1, &QPushButton::clicked, this, [this] { done(1); });

    // The form sees the keys before its controls.
    installEventFilter(this);
    // Stays last, because findChildren finds only the widgets that exist by now; a control added
    // after this loop would not pass its keys through eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// ---------------------------------------------------------------- pictures in

void TExportForm::SetPicture(const imaging::Layer& picture)
{
    (*PictureView)[0] = picture;
    (*PictureView)[0].posX = (*PictureView)[0].posY = 0;
    // No size field can match -1, so the next rebuild makes layer 0 again even if the new picture
    // has the same size as the one before.
    baseW_ = baseH_ = -1;
    AnchorButtons[exportpic::BottomLeft]->setChecked(true);
    // If the lock is still on from an earlier picture, the handlers may write the other field too.
    // At the picture's own width the computed height comes out exact, so both fields end at its
    // real size.
    sDecimalSpinEdit1->setText(QString::number(picture.width()));
    sDecimalSpinEdit2->setText(QString::number(picture.height()));
    sSpeedButton1->setChecked(true);
    sSpeedButton12->setChecked(true);
    sCheckBox1->setChecked(true);
    sCheckBox2->setChecked(true);
    // setChecked does not emit clicked, so both handlers are called by hand to enable the controls
    // that depend on the boxes.
    sCheckBox1Click();
    sCheckBox2Click();
    SetBorderColor(Qt::white);
    sTrackBar1->setValue(100);
    sDecimalSpinEdit5->setText("15");
    // X and Y cannot be placed yet, since sSpeedButton3Click does nothing while the form is
    // hidden; FormShow does it when this is set.
    FirstShow = true;
}

// Only stores the face. Nothing is redrawn here, so a face set while the form is open appears with
// the next RenderPreview.
void TExportForm::SetFace(const imaging::Layer& face)
{
    (*FaceView)[0] = face;
    (*FaceView)[0].posX = (*FaceView)[0].posY = 0;
}

// Keeps the colour and paints the swatch, but does not rebuild the preview; sPanel1Click does that
// itself.
void TExportForm::SetBorderColor(const QColor& c)
{
    borderColor_ = c;
    sPanel1->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #888; }").arg(c.name()));
}

// With no button checked the group answers -1, which AnchorPosition turns into (0, 0).
int TExportForm::CurrentAnchor() const { return AnchorGroup->checkedId(); }

float TExportForm::InsetScale() const
{
    if (sSpeedButton13->isChecked())
        return 1.5f;
    if (sSpeedButton14->isChecked())
        return 2.0f;
    return 1.0f;
}

// Stops at the first field without a number and leaves the later members unread, so f may be used
// only when the result is true. The border width counts even while the border is off.
bool TExportForm::ReadFields(Fields& f) const
{
    return FieldNumber(sDecimalSpinEdit1, f.W) && FieldNumber(sDecimalSpinEdit2, f.H) &&
           FieldNumber(sDecimalSpinEdit3, f.X) && FieldNumber(sDecimalSpinEdit4, f.Y) &&
           FieldNumber(sDecimalSpinEdit5, f.bw);
}

// The reason is kept in lastRefusal_ without the remark about the preview, so that
// PreviewMatchesFields can give it again when an output is asked for.
void TExportForm::TellTooLarge(int w, int h)
{
    lastRefusal_ = QStringLiteral("A picture of %1 x %2 pixels is too large to be made here.").arg(w).arg(h);
    ShowPrompt(lastRefusal_ + QStringLiteral(" The preview keeps the last size that could be made."), "Note",
               PromptIcon::Warning);
}

// The gate in front of the outputs: true only when the preview was rebuilt in full from the
// present fields. Otherwise it tells the user why, and done is the word that completes "nothing
// was ...", such as "saved".
bool TExportForm::PreviewMatchesFields(const QString& done)
{
    static const char* const kFieldNames[] = {"width", "height", "X", "Y", "border width"};
    const QLineEdit* const fields[] = {sDecimalSpinEdit1, sDecimalSpinEdit2, sDecimalSpinEdit3, sDecimalSpinEdit4,
                                       sDecimalSpinEdit5};
    QString why;
    // Ends at the first bad field, so the message names a single one.
    for (int i = 0; i < 5 && why.isEmpty(); ++i) {
        int value = 0;
        if (!FieldNumber(fields[i], value))
            why = QStringLiteral("The %1 field does not hold a whole number.").arg(QLatin1String(kFieldNames[i]));
    }
    Fields f;
    if (why.isEmpty() && ReadFields(f)) {
        // The size of layer 0 is not enough to go by: when only the inset could not be made, the
        // picture may well have the right size. previewFromFields_ covers that case.
        const imaging::Layer& shown = ImageEn1->layers().at(0);
        if (f.W < 10 || f.H < 10)
            why = QStringLiteral("A picture of %1 x %2 pixels is too small: each side needs at least 10.")
                      .arg(f.W)
                      .arg(f.H);
        else if (!previewFromFields_ || shown.width() != f.W || shown.height() != f.H)
            why = !lastRefusal_.isEmpty()
                      ? lastRefusal_
                      : QStringLiteral("A picture of %1 x %2 pixels could not be made.").arg(f.W).arg(f.H);
        else
            return true;
    }
    ShowPrompt(why + QStringLiteral(" The preview still shows the last picture that could be made, so nothing was "
                                    "%1. Change the fields, or press Reset for the picture's own size.")
                         .arg(done),
               "Note", PromptIcon::Warning);
    return false;
}

// ---------------------------------------------------------------- the preview

void TExportForm::RenderPreview()
{
    // Until this rebuild is made whole, the outputs refuse.
    previewFromFields_ = false;
    // SetPicture sets off this method several times before the form is shown; those calls end
    // here, and FormShow brings about the first real rebuild.
    if (!isVisible())
        return;
    Fields f;
    // Half-typed numbers end quietly: on the way to 800 the field holds 8, and the last picture
    // stays without a message.
    if (!ReadFields(f) || f.W < 10 || f.H < 10)
        return;
    const bool inset = sCheckBox1->isChecked();
    const bool border = sCheckBox2->isChecked();
    // New layers are built in locals and moved into this live stack only when both are ready, so a
    // refusal on the way leaves the shown picture whole.
    imaging::LayerStack& preview = ImageEn1->layers();
    try {
        // Layer 0: the picture at W x H. Only a new size makes it again;
        // the other fields change the inset alone.
        imaging::Layer base;
        // baseW_ and baseH_ notice a new picture of equal size, since SetPicture resets them; the
        // layer's own size notices a stack that does not hold the expected picture.
        const bool newBase = f.W != baseW_ || f.H != baseH_ || preview[0].width() != f.W ||
                             preview[0].height() != f.H;
        if (newBase) {
            // Refused before a pixel is made: a picture past the caps would
            // cost its whole size only to be thrown away.
            if (!imaging::SizeAllowed(f.W, f.H)) {
                TellTooLarge(f.W, f.H);
                return;
            }
            // Made from the picture handed in, not from the layer on show, so repeated size
            // changes do not add up their losses.
            base = imaging::Resampled(PictureView->at(0), f.W, f.H, imaging::Filter::FastLinear);
            if (base.width() != f.W || base.height() != f.H) {
                TellTooLarge(f.W, f.H);
                return;
            }
        }

        imaging::Layer insetLayer;
        const imaging::Layer& face = FaceView->at(0);
        // A ticked box without a face is no error; the preview simply has no inset.
        const bool wantInset = inset && !face.empty();
        if (wantInset) {
            const QSize size = exportpic::InsetSize(f.W, face.width(), face.height(), InsetScale());
            insetLayer = exportpic::MakeInset(face, size.width(), size.height(), border, borderColor_, f.bw);
            // A computed side of 0, as a very flat face can give, just means no inset. An empty
            // layer for a positive size means that it could not be made.
            if (insetLayer.empty() && size.width() > 0 && size.height() > 0) {
                const QSize bordered = exportpic::BorderedSize(size, border, f.bw);
                TellTooLarge(bordered.width(), bordered.height());
                return;
            }
        }

        if (newBase) {
            base.posX = base.posY = 0;
            base.locked = true;
            base.transparency = 255;
            preview[0] = std::move(base);
            baseW_ = f.W;
            baseH_ = f.H;
            ImageEn1->layerChanged(0);
        }
        if (wantInset && !insetLayer.empty()) {
            if (preview.count() < 2)
                preview.append();
            insetLayer.posX = f.X;
            insetLayer.posY = f.Y;
            // Whole-number arithmetic: 100 gives 255 and 50 gives 127.
            insetLayer.transparency = sTrackBar1->value() * 255 / 100;
            insetLayer.locked = false;
            preview[1] = std::move(insetLayer);
            preview.setCurrent(0);
            ImageEn1->invalidate();
        } else if (preview.count() > 1) {
            // An inset left here would still be blended into the output by ComposeExport, so
            // everything above layer 0 goes.
            while (preview.count() > 1)
                preview.remove(preview.count() - 1);
            ImageEn1->invalidate();
        }
    } catch (const std::bad_alloc&) {
        TellTooLarge(f.W, f.H);
        return;
    }
    ImageEn1->repaintView();
    // Reached only when nothing was refused; the old reason is dropped with it, so it cannot be
    // given for a later failure.
    previewFromFields_ = true;
    lastRefusal_.clear();
}

void TExportForm::sDecimalSpinEdit1Change()
{
    Fields f;
    if (!ReadFields(f) || f.W < 10 || f.H < 10)
        return;
    // Blocked until the method ends, or the height's handler would work the width back with a
    // second rounding. For a 1000 x 667 picture, W = 500 gives H = 333, and from 333 the width
    // would come back as 499.
    const QSignalBlocker quiet(sDecimalSpinEdit2);
    const imaging::Layer& picture = PictureView->at(0);
    if (sSpeedButton1->isChecked() && picture.width() > 0)
        sDecimalSpinEdit2->setText(QString::number(std::int64_t(f.W) * picture.height() / picture.width()));
    // Comes after the height is written, because the inset's place depends on both sides, and
    // before the rebuild, which reads X and Y from the fields.
    PlaceInsetForSize();
    RenderPreview();
}

// The same with the height leading: for a 1000 x 667 picture, H = 400 gives W = 599 while the lock
// is on.
void TExportForm::sDecimalSpinEdit2Change()
{
    Fields f;
    if (!ReadFields(f) || f.W < 10 || f.H < 10)
        return;
    const QSignalBlocker quiet(sDecimalSpinEdit1);
    const imaging::Layer& picture = PictureView->at(0);
    if (sSpeedButton1->isChecked() && picture.height() > 0)
        sDecimalSpinEdit1->setText(QString::number(std::int64_t(picture.width()) * f.H / picture.height()));
    PlaceInsetForSize();
    RenderPreview();
}

void TExportForm::sSpeedButton2Click()
{
    {
        // Both fields are silent inside this block, so the handlers never see the new width beside
        // the old height, and one rebuild follows for the pair.
        const QSignalBlocker quietW(sDecimalSpinEdit1);
        const QSignalBlocker quietH(sDecimalSpinEdit2);
        sDecimalSpinEdit1->setText(QString::number(PictureView->at(0).width()));
        sDecimalSpinEdit2->setText(QString::number(PictureView->at(0).height()));
    }
    PlaceInsetForSize();
    RenderPreview();
}

void TExportForm::sCheckBox1Click()
{
    sGroupBox1->setEnabled(sCheckBox1->isChecked());
    RenderPreview();
}

void TExportForm::sCheckBox2Click()
{
    const bool on = sCheckBox2->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(sLabel4), static_cast<QWidget*>(sLabel6),
                       static_cast<QWidget*>(sPanel1), static_cast<QWidget*>(sDecimalSpinEdit5)})
        w->setEnabled(on);
    RenderPreview();
}

void TExportForm::sPanel1Click()
{
    // ChooseColor works on a copy, so borderColor_ changes only when a colour was really chosen.
    QColor colour = borderColor_;
    if (!ChooseColor || !ChooseColor(colour))
        return;
    SetBorderColor(colour);
    RenderPreview();
}

// Puts the inset at the checked anchor and gives up any place the user chose. The nine anchor
// buttons, the three scale buttons and the first showing all come through here.
void TExportForm::sSpeedButton3Click()
{
    if (!isVisible())
        return;
    int W = 0, H = 0;
    if (!FieldNumber(sDecimalSpinEdit1, W) || !FieldNumber(sDecimalSpinEdit2, H))
        return;
    const imaging::Layer& face = FaceView->at(0);
    const QSize inset = exportpic::InsetSize(W, face.width(), face.height(), InsetScale());
    const QPoint at = exportpic::AnchorPosition(CurrentAnchor(), W, H, inset.width(), inset.height());
    // The setText calls below do not emit textEdited, so this stays true until the user types or
    // drags.
    insetAtAnchor_ = true;
    sDecimalSpinEdit3->setText(QString::number(at.x()));
    sDecimalSpinEdit4->setText(QString::number(at.y()));
    // The fields rebuild the preview by themselves only when their text changes. At the top left
    // of an 800 wide picture both stay at 20 for every scale, so a new scale would not show
    // without this call.
    RenderPreview();
}

void TExportForm::PlaceInsetForSize()
{
    Fields f;
    if (!ReadFields(f))
        return;
    // An inset at its anchor goes to the anchor's place on the new size; one
    // the user put somewhere stays there as far as the picture allows. Left
    // where it was, it could lie off the picture and be missing from the
    // output without a word.
    const imaging::Layer& face = FaceView->at(0);
    const QSize inset = exportpic::InsetSize(f.W, face.width(), face.height(), InsetScale());
    QPoint at;
    if (insetAtAnchor_) {
        at = exportpic::AnchorPosition(CurrentAnchor(), f.W, f.H, inset.width(), inset.height());
    } else {
        // userInsetAt_ itself is left alone, so the inset finds its way back. Placed at x = 300 on
        // an 800 wide picture with a border of 15, it moves to 290 at W = 400, where it is 110
        // wide, and returns to 300 at 800.
        at = exportpic::KeptInside(userInsetAt_, exportpic::BorderedSize(inset, sCheckBox2->isChecked(), f.bw),
                                   f.W, f.H);
    }
    // Silent, because both size handlers and the reset rebuild once after this method returns.
    const QSignalBlocker bx(sDecimalSpinEdit3);
    const QSignalBlocker by(sDecimalSpinEdit4);
    sDecimalSpinEdit3->setText(QString::number(at.x()));
    sDecimalSpinEdit4->setText(QString::number(at.y()));
}

// A new scale goes through the anchor handler, so an inset that was dragged or typed elsewhere
// returns to its anchor.
void TExportForm::sSpeedButton12Click() { sSpeedButton3Click(); }

void TExportForm::ImageEn1LayerNotify(int layer)
{
    // Only layer 1 is the inset; a notice about another layer, or one that comes after the inset
    // was removed, changes nothing.
    if (layer != 1 || !ImageEn1->layers().valid(1))
        return;
    const imaging::Layer& inset = ImageEn1->layers()[1];
    insetAtAnchor_ = false;
    userInsetAt_ = QPoint(inset.posX, inset.posY);
    // The layer already lies at its new place, so the fields only copy it. Unblocked, each text
    // would start a rebuild that replaces the layer just moved.
    const QSignalBlocker bx(sDecimalSpinEdit3);
    const QSignalBlocker by(sDecimalSpinEdit4);
    sDecimalSpinEdit3->setText(QString::number(inset.posX));
    sDecimalSpinEdit4->setText(QString::number(inset.posY));
}

// Switches off the zoom button whose target is already reached.
void TExportForm::ImageEn1ViewChange()
{
    ZoomNormal->setEnabled(ImageEn1->zoom() != 100.0);
    ZoomFit->setEnabled(ImageEn1->fitZoom() != ImageEn1->zoom());
}

// In goes by 10 and out by 5, so from 100 one step each way ends at 105.
void TExportForm::ZoomBigButtonClick() { ImageEn1->setZoom(ImageEn1->zoom() + 10); }
void TExportForm::ZoomSmallButtonClick() { ImageEn1->setZoom(ImageEn1->zoom() - 5); }
void TExportForm::ZoomFitClick() { ImageEn1->fit(); }
void TExportForm::ZoomNormalClick() { ImageEn1->setZoom(100); }

// ---------------------------------------------------------------- showing and keys

void TExportForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base class has handled the event; the form already counts as visible, which
    // the placing and the rebuild need.
    FormShow();
}

void TExportForm::FormShow()
{
    // Only the first showing after SetPicture places the inset, so closing and showing the form
    // again keeps the place the user gave it.
    if (FirstShow) {
        FirstShow = false;
        sSpeedButton3Click();
    }
    // Fitted after the first rebuild, when layer 0 has its output size.
    ImageEn1->fit();
    ImageEn1ViewChange();
}

// True means the key is used up and the focused control never gets it: Space starts the preview
// instead of toggling a check box.
bool TExportForm::FormKeyPress(int key)
{
    if (key == Qt::Key_Space) {
        setFocus();
        sSpeedButton19Click();
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

bool TExportForm::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Control has to be down still when the other key is let go, as the modifiers are those of the
    // release.
    if (!(modifiers & Qt::ControlModifier))
        return false;
    // Key_Equal counts as plus below, since on many keyboards plus is the shifted equals key and
    // would otherwise need Shift as well.
    if (key == Qt::Key_0)
        ZoomFitClick();
    else if (key == Qt::Key_Minus)
        ZoomSmallButtonClick();
    else if (key == Qt::Key_Plus || key == Qt::Key_Equal)
        ZoomBigButtonClick();
    else
        return false;
    return true;
}

bool TExportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyPress(key->key()))
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends repeated releases marked as auto-repeat; leaving them out gives one
        // zoom step for each real release.
        if (!key->isAutoRepeat() && FormKeyUp(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the final picture and the outputs

void TExportForm::ComposePicture(imaging::LayerStack& target)
{
    // The target ends up with one flattened layer, while the preview's own layers are only read.
    target.clear();
    target[0] = exportpic::ComposeExport(ImageEn1->layers());
}

// Composes afresh and tells the user about a failure itself, so callers need only stop on false.
// It does not compare the preview with the fields; callers do that first.
bool TExportForm::SaveToFile(const QString& path)
{
    imaging::LayerStack view;
    ComposePicture(view);
    std::string error;
    if (!view.at(0).empty() && imaging::SavePicture(QFileInfo(path).filePath().toStdString(), view.at(0), &error))
        return true;
    // Still empty when composing gave no picture, because SavePicture is then not called at all.
    if (error.empty())
        error = "There is no picture to save.";
    ShowPrompt(QString::fromStdString(error), "Note", PromptIcon::Warning);
    return false;
}

void TExportForm::sSpeedButton19Click()
{
    // The callback is tested first, so without one the button does nothing and no message appears.
    if (!ShowPreview || !PreviewMatchesFields(QStringLiteral("previewed")))
        return;
    imaging::LayerStack view;
    ComposePicture(view);
    // The stack ends with this method, so a callback that wants the picture for longer has to keep
    // its own copy.
    ShowPreview(this, view.at(0));
}

void TExportForm::sBitBtn4Click()
{
    // Checked before the dialog opens, so the user does not choose a file name for a picture that
    // would be refused.
    if (!RunSaveDialog || !PreviewMatchesFields(QStringLiteral("saved")))
        return;
    const QString path = RunSaveDialog();
    // An empty path ends quietly, and a failed save has already been reported by SaveToFile.
    if (path.isEmpty() || !SaveToFile(path))
        return;
    if (ShowOpenFileForm)
        ShowOpenFileForm(path);
}

void TExportForm::sBitBtn6Click()
{
    // The attachment is written into AppDataDir, so without that folder there is no mail.
    if (AppDataDir.isEmpty() || !SendMail || !PreviewMatchesFields(QStringLiteral("mailed")))
        return;
    // SendMail receives a function that makes the mail, so the picture is written only when that
    // function is called. It uses this form, which therefore has to live until then.
    SendMail([this] {
        const QString path = AppDataDir + "/mail.jpg";
        if (!SaveToFile(path))
            return QStringList();
        // No recipient and no body: the user writes them in the mail program.
        QStringList mail;
        SetMailListValue(mail, "Subject", MailSubject ? MailSubject() : QString());
        SetMailListValue(mail, "Attachment0", path);
        return mail;
    });
}

void TExportForm::sBitBtn5Click()
{
    // The same gate as for saving, so a size that was refused is not printed with the older
    // picture.
    if (!PrintPicture || !PreviewMatchesFields(QStringLiteral("printed")))
        return;
    imaging::LayerStack view;
    ComposePicture(view);
    PrintPicture(this, view.at(0));
}

// The callback takes no picture, so nothing is composed here and the fields are not checked.
void TExportForm::sSpeedButton15Click()
{
    if (UploadPicture)
        UploadPicture();
}
