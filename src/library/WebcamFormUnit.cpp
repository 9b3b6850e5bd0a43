/*
 * Runs a dialog that shows a camera's frames live, takes stills into a numbered strip and saves
 * one as a bitmap file. Frames arrive from the source through NewFrame and go into ImageEn1; Take
 * Picture copies the current one into ImageEn2 and into a new strip item, and selecting an item
 * puts its picture back into ImageEn2. SaveCapturedPicture writes what ImageEn2 holds and does not
 * look at the strip's selection, so code that changes the strip has to keep that view in step. The
 * device is started on activation, not in the constructor.
 */
#include "library/WebcamFormUnit.h"

#include "documents/ProgramResources.h"
#include "documents/Prompt.h"
#include "imaging/PictureIO.h"
#include "library/LibraryFiles.h"
#include "library/LibraryPictures.h"
#include "library/WebcamSource.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSoundEffect>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstring>

namespace {

constexpr int kCell = 80;
// Half of the gap goes to the left of each cell and half to its right, so neighbouring cells stand
// 6 apart.
constexpr int kGap = 6;
// The format "Refresh" asks the device for; a device without it keeps its own.
constexpr int kRequestedWidth = 100;
constexpr int kRequestedHeight = 100;
const char* const kNoCameraText = "No camera found";

// The item carries the picture at its full size, not a thumb, so that selecting it can show and
// later save the original.
enum StripRoles { PictureRole = Qt::UserRole + 1 };

// The strip's cells: the selected one on the "ThumbBack1" picture, the
// others plain white; the thumb centred with a soft shadow; the caption (the
// picture's number) under it; the "Selected" badge on the selected one.
class StripDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height is 2 above the cell, 80 for the cell and 13 for the caption, 95 together; the
        // width is 80 + 6 = 86. The paint method relies on these same numbers.
        return QSize(kCell + kGap, kCell + 15); // fits above the strip's scroll bar
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell(option.rect.left() + kGap / 2, option.rect.top() + 2, kCell, kCell);
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        if (selected)
            p->drawImage(cell, ThumbBack1Picture());
        else
            p->fillRect(cell, Qt::white);
        const QImage picture = index.data(PictureRole).value<QImage>();
        if (!picture.isNull()) {
            // Scaled from the full picture each time the cell is painted. A 640 x 480 picture
            // becomes 80 x 60 and is then centred with 10 free above and below.
            const QImage thumb = picture.scaled(kCell, kCell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QRect r(cell.left() + (kCell - thumb.width()) / 2, cell.top() + (kCell - thumb.height()) / 2,
                          thumb.width(), thumb.height());
            // Painted before the thumb and shifted by one pixel, so just a line along the right
            // and bottom edges remains visible.
            p->fillRect(r.translated(1, 1), QColor(0, 0, 0, 204));
            p->drawImage(r.topLeft(), thumb);
        }
        if (selected) {
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(QColor(87, 158, 255), 3));
            // Half of the 3 wide pen lies on either side of the line; the inset of 1.5 keeps the
            // frame within the cell.
            p->drawRect(QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5));
            // Drawn after the frame so that the badge lies on top of it.
            DrawSelectedBadge(*p, cell);
        }
        p->setPen(Qt::black);
        QFont font = p->font();
        font.setPixelSize(11);
        p->setFont(font);
        p->drawText(QRect(option.rect.left(), cell.bottom() + 1, option.rect.width(), 13), Qt::AlignCenter,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }
};

QToolButton* Button(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setGeometry(geometry);
    return b;
}

QLabel* Caption(QWidget* parent, const QString& text, QPoint at)
{
    auto* l = new QLabel(text, parent);
    l->move(at);
    l->adjustSize();
    return l;
}

// The captured view's wallpaper: a soft card with a camera drawn on it.
void DrawWallpaper(QPainter& p, const QRect& r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(236, 242, 250));
    g.setColorAt(1, QColor(214, 226, 242));
    p.fillRect(r, g);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(r).center();
    p.setPen(QPen(QColor(160, 178, 204), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - 50, c.y() - 30, 100, 66), 10, 10);
    p.drawEllipse(c + QPointF(0, 3), 20, 20);
    p.drawRect(QRectF(c.x() - 18, c.y() - 42, 36, 12));
}

void DrawChessboard(QPainter& p, const QRect& r)
{
    // The squares alternate by the parity of column plus row, counted from the rectangle's corner:
    // the first is white, its right and lower neighbours grey. Squares at the far edges may reach
    // beyond the rectangle.
    const int cell = 8;
    for (int y = r.top(); y <= r.bottom(); y += cell)
        for (int x = r.left(); x <= r.right(); x += cell)
            p.fillRect(x, y, cell, cell, (((x - r.left()) / cell + (y - r.top()) / cell) & 1) ? QColor(204, 204, 204) : Qt::white);
}

} // namespace

// ---------------------------------------------------------------- view

WebcamView::WebcamView(QWidget* parent) : QWidget(parent) {}

void WebcamView::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void WebcamView::SetMessage(const QString& message)
{
    message_ = message;
    update();
}

void WebcamView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // A picture wins over a message, and a message over the wallpaper. To make a message visible
    // the picture must therefore be cleared too, as StartInput and CameraError do.
    if (picture_.isNull()) {
        if (message_.isEmpty()) {
            DrawWallpaper(p, r);
        } else {
            p.fillRect(r, QColor(48, 52, 60));
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, message_);
        }
        return;
    }
    DrawChessboard(p, r);
    // The picture is enlarged or reduced to fit while keeping its proportions. In the 400 x 300
    // view a 100 x 100 frame is drawn as 300 x 300 with 50 of chessboard at either side, and a 640
    // x 360 one as 400 x 225.
    const QSize fitted = picture_.size().scaled(r.size(), Qt::KeepAspectRatio);
    const QRect target(r.left() + (r.width() - fitted.width()) / 2, r.top() + (r.height() - fitted.height()) / 2,
                       fitted.width(), fitted.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
}

// ---------------------------------------------------------------- form

std::function<std::unique_ptr<WebcamSource>()> TWebcamForm::MakeSource = [] { return MakeCameraSource(); };

// A given source is taken over by the form; with a null one MakeSource supplies it, so replacing
// that function changes the camera for forms made without a source.
TWebcamForm::TWebcamForm(QWidget* owner, std::unique_ptr<WebcamSource> source)
    : QDialog(owner), source_(source ? std::move(source) : MakeSource())
{
    // The shutter sound, also where no main window was made.
    InitProgramResources();
    setObjectName(QStringLiteral("WebcamForm"));
    setWindowTitle(QStringLiteral("Capture Picture from Webcam"));
    // The controls are placed at fixed coordinates without a layout, so the window must not be
    // resized.
    setFixedSize(824, 585);

    Caption(this, QStringLiteral("Webcam"), QPoint(8, 6));
    ImageEn1 = new WebcamView(this);
    ImageEn1->setObjectName(QStringLiteral("ImageEn1"));
    ImageEn1->setGeometry(8, 24, 400, 300);
    Caption(this, QStringLiteral("Captured"), QPoint(416, 6));
    ImageEn2 = new WebcamView(this);
    ImageEn2->setObjectName(QStringLiteral("ImageEn2"));
    ImageEn2->setGeometry(416, 24, 400, 300);

    sComboBox1 = new QComboBox(this);
    sComboBox1->setObjectName(QStringLiteral("sComboBox1"));
    sComboBox1->setGeometry(8, 332, 196, 26);
    sSpeedButton2 = Button(this, "sSpeedButton2", QStringLiteral("Refresh"), QRect(210, 332, 64, 26));
    sSpeedButton3 = Button(this, "sSpeedButton3", QStringLiteral("Filter"), QRect(278, 332, 60, 26));
    sSpeedButton4 = Button(this, "sSpeedButton4", QStringLiteral("Setting"), QRect(342, 332, 66, 26));
    sSpeedButton1 = Button(this, "sSpeedButton1", QStringLiteral("Take Picture"), QRect(416, 330, 150, 30));
    sSpeedButton1->setIcon(LibraryButtonIcon(LibraryIcon::WebCam));
    sSpeedButton1->setIconSize(QSize(24, 24));
    sSpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sLabel3 = new QLabel(QStringLiteral("Please make sure that your camera is connected"), this);
    sLabel3->setObjectName(QStringLiteral("sLabel3"));
    sLabel3->setGeometry(8, 364, 600, 20);

    ImageGroup = new QListWidget(this);
    ImageGroup->setObjectName(QStringLiteral("ImageGroup"));
    ImageGroup->setGeometry(12, 390, 800, 110);
    ImageGroup->setFlow(QListView::LeftToRight);
    // One row that scrolls sideways; with wrapping the pictures would continue in rows below,
    // where the vertical bar is switched off.
    ImageGroup->setWrapping(false);
    ImageGroup->setMovement(QListView::Static);
    ImageGroup->setSelectionMode(QAbstractItemView::SingleSelection);
    ImageGroup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ImageGroup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageGroup->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A view does not own its delegate, so the list is made its parent to have it deleted along
    // with the list.
    ImageGroup->setItemDelegate(new StripDelegate(ImageGroup));
    QPalette pal = ImageGroup->palette();
    pal.setColor(QPalette::Base, Qt::white);
    ImageGroup->setPalette(pal);

    sSpeedButton5 = Button(this, "sSpeedButton5", QStringLiteral("Remove"), QRect(12, 548, 90, 28));
    sButton1 = new QPushButton(QStringLiteral("Select"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setGeometry(636, 548, 84, 28);
    // Stays off until the strip holds a picture; UpdateSelectButton turns it on and off from then
    // on.
    sButton1->setEnabled(false);
    sButton2 = new QPushButton(QStringLiteral("Close"), this);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    sButton2->setGeometry(728, 548, 84, 28);
    // Push buttons in a dialog react to Enter by default. Without these two lines Enter could
    // press Select or Close and end the dialog by accident.
    sButton1->setAutoDefault(false);
    sButton2->setAutoDefault(false);

    // Kept as a replaceable function, so a caller can silence the sound or put another in its
    // place; sSpeedButton1Click accepts an empty one.
    PlayShutter = [this] { PlayDefaultShutter(); };

    connect(source_.get(), &WebcamSource::NewFrame, this, &TWebcamForm::ImageEn1DShowNewFrame);
    connect(sSpeedButton1, &QToolButton::clicked, this, &TWebcamForm::sSpeedButton1Click);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TWebcamForm::sSpeedButton2Click);
    connect(sSpeedButton3, &QToolButton::clicked, this, &TWebcamForm::sSpeedButton3Click);
    connect(sSpeedButton4, &QToolButton::clicked, this, &TWebcamForm::sSpeedButton4Click);
    connect(sSpeedButton5, &QToolButton::clicked, this, &TWebcamForm::sSpeedButton5Click);
    connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(sButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ImageGroup, &QListWidget::itemSelectionChanged, this, &TWebcamForm::ImageGroupImageSelect);
    connect(ImageGroup, &QListWidget::itemDoubleClicked, this, &TWebcamForm::ImageGroupDblClick);
    // Another entry of the input list switches the device.
    connect(sComboBox1, &QComboBox::activated, this, [this](int index) {
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // refilling the list in FormActivate does not restart the device. The running device is
        // stopped first, then the chosen one is started.
        source_->Stop();
        StartInput(index);
    });
    connect(source_.get(), &WebcamSource::Error, this, &TWebcamForm::CameraError);
    // Nothing to take before the first frame.
    sSpeedButton1->setEnabled(false);
    // "Every activation as the program's active form": another window of the
    // program was active in between (not merely another program's). The
    // device dialogs of Setting and Filter stand for the device's own
    // property pages and do not count.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // A null window means that the focus went to another program. The form's own window and
        // windows whose transient parent it is, such as the Setting and Filter dialogs, do not
        // count either. What remains sets the flag that event() reads at the next activation.
        if (focused && focused != windowHandle() && focused->transientParent() != windowHandle())
            otherFormActive_ = true;
    });
}

// Defined here, where WebcamSource is a complete type, as destroying the owned source requires.
TWebcamForm::~TWebcamForm() = default;

bool TWebcamForm::event(QEvent* e)
{
    // FormActivate runs at the first activation and then again after another form of the program
    // had the focus. Coming back from another program or from a device dialog leaves the list and
    // the numbering alone.
    if (e->type() == QEvent::WindowActivate && (!activatedBefore_ || otherFormActive_)) {
        // Both flags are settled before FormActivate runs, so a further activation during it does
        // not start it a second time.
        activatedBefore_ = true;
        otherFormActive_ = false;
        FormActivate();
    }
    return QDialog::event(e);
}

void TWebcamForm::SetSaveFolder(const QString& folder)
{
    saveFolder_ = folder;
}

void TWebcamForm::FormActivate()
{
    sComboBox1->clear();
    sComboBox1->addItems(source_->InputNames());
    // While a device runs, the list keeps showing that device.
    const int running = source_->IsRunning() ? int(sComboBox1->findText(runningInput_)) : -1;
    // The running device is looked up by name because its position may have changed in the new
    // list. If it is gone, or nothing runs, findText's or the fallback's -1 becomes 0, the first
    // entry.
    if (sComboBox1->count() > 0)
        sComboBox1->setCurrentIndex(std::max(running, 0));
    // Starts a device if none runs, and otherwise does nothing.
    sSpeedButton2Click();
    // The next picture is captioned 1 again. Pictures already in the strip stay and keep their
    // captions, so a caption does not identify an item.
    pictureCount_ = 0;
}

void TWebcamForm::sSpeedButton2Click()
{
    // Refresh is meant for a camera that is not running yet; a running one is neither restarted
    // nor switched.
    if (source_->IsRunning())
        return;
    // Capture starts on the first device; the list's choice switches it later.
    StartInput(0);
}

void TWebcamForm::StartInput(int index)
{
    // The last device's frame is not this one's.
    ImageEn1->SetPicture(QImage());
    // The view is cleared and the button disabled before Start, so a frame delivered while the
    // device starts is not wiped out afterwards.
    sSpeedButton1->setEnabled(false);
    const QStringList names = source_->InputNames();
    // Start reports failure by returning false. The flag is therefore also set when a listed
    // device could not be started, not just when there is none.
    noCamera_ = !source_->Start(index, kRequestedWidth, kRequestedHeight);
    // The name is remembered, not the index, so that FormActivate can find the device again in a
    // refilled list.
    runningInput_ = noCamera_ ? QString() : names.value(index);
    if (!noCamera_)
        ImageEn1->SetMessage(QString());
    else if (index >= 0 && index < names.size())
        ImageEn1->SetMessage(names[index] + QStringLiteral(" could not be started."));
    else
        ImageEn1->SetMessage(QString::fromLatin1(kNoCameraText));
}

// The source is not stopped and runningInput_ is kept, so Refresh starts a device again only if
// the source reports that it no longer runs.
void TWebcamForm::CameraError(const QString& description)
{
    // The live view says what happened instead of showing a frozen frame.
    ImageEn1->SetPicture(QImage());
    ImageEn1->SetMessage(description);
    sSpeedButton1->setEnabled(false);
}

void TWebcamForm::ImageEn1DShowNewFrame(const QImage& frame)
{
    ImageEn1->SetPicture(frame);
    // A null frame disables the button again, which keeps it in step with what the live view can
    // offer.
    sSpeedButton1->setEnabled(!frame.isNull());
}

QImage TWebcamForm::LivePicture() const
{
    return ImageEn1->Picture();
}

QImage TWebcamForm::CapturedPicture() const
{
    return ImageEn2->Picture();
}

void TWebcamForm::sSpeedButton1Click()
{
    // Without a frame there is nothing to take (the button is disabled then,
    // and the live view says why).
    QImage picture = ImageEn1->Picture();
    if (picture.isNull())
        return;
    if (PlayShutter)
        PlayShutter();
    // Four bytes per pixel without transparency, the layout that SaveCapturedPicture copies from.
    picture = picture.convertToFormat(QImage::Format_RGB32); // a copy of its own
    ImageEn2->SetPicture(picture);

    // Repainting is held back while the item is added and must be switched on again before the
    // scrolling below.
    ImageGroup->setUpdatesEnabled(false);
    // Removing a picture does not lower the counter: after taking 1, 2, 3 and removing 2, the next
    // one is 4.
    auto* item = new QListWidgetItem(QString::number(++pictureCount_));
    item->setData(PictureRole, picture);
    item->setTextAlignment(Qt::AlignCenter);
    // The new item is not selected here, while the captured view already shows its picture. A save
    // at this point therefore writes the new picture, whichever item is selected.
    ImageGroup->addItem(item);
    UpdateSelectButton();
    ImageGroup->setUpdatesEnabled(true);
    ImageGroup->scrollToItem(item);
    // The new item is the last one, so the bar is moved to its very end.
    ImageGroup->horizontalScrollBar()->setValue(ImageGroup->horizontalScrollBar()->maximum());
}

void TWebcamForm::sSpeedButton5Click()
{
    const QList<QListWidgetItem*> selected = ImageGroup->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = ImageGroup->row(selected.first());
    {
        // Taking out the selected item changes the selection. The blocked signals keep
        // ImageGroupImageSelect from running halfway through the removal, and end with this scope.
        const QSignalBlocker block(ImageGroup);
        // takeItem hands the item over to the caller, who must delete it.
        delete ImageGroup->takeItem(row);
    }
    UpdateSelectButton();
    // The picture that took the removed one's place is selected and shown;
    // an empty strip leaves the captured view empty.
    if (ImageGroup->count() > 0) {
        // With three pictures, removing row 0 selects the new row 0, while removing the last row 2
        // selects row 1, the new end of the strip.
        ImageGroup->setCurrentRow(std::min(row, ImageGroup->count() - 1), QItemSelectionModel::ClearAndSelect);
        // Called directly because the list sends no signal if that row was already selected while
        // the signals were blocked; the captured view would then still show the removed picture.
        ImageGroupImageSelect();
    } else {
        ImageEn2->SetPicture(QImage());
    }
}

void TWebcamForm::ImageGroupImageSelect()
{
    const QList<QListWidgetItem*> selected = ImageGroup->selectedItems();
    // An empty selection leaves the captured view as it is; clearing it for an empty strip is done
    // by the Remove handler.
    if (!selected.isEmpty())
        ImageEn2->SetPicture(selected.first()->data(PictureRole).value<QImage>());
}

void TWebcamForm::ImageGroupDblClick()
{
    if (ImageGroup->count() > 0)
        accept();
}

void TWebcamForm::UpdateSelectButton()
{
    // Depends on the strip having pictures, not on one being selected, since the captured view is
    // what gets saved.
    sButton1->setEnabled(ImageGroup->count() > 0);
}

QStringList TWebcamForm::StripCaptions() const
{
    QStringList captions;
    for (int i = 0; i < ImageGroup->count(); ++i)
        captions << ImageGroup->item(i)->text();
    return captions;
}

void TWebcamForm::PlayDefaultShutter()
{
    // Created at the first use and kept for later ones; the form is its parent and deletes it.
    if (!sound_) {
        sound_ = new QSoundEffect(this);
        sound_->setSource(QUrl(QStringLiteral("qrc:/sounds/Camera.wav")));
    }
    sound_->play(); // returns at once; the sound plays on its own
}

void TWebcamForm::sSpeedButton4Click()
{
    // The device's stream formats; the chosen one is applied on OK.
    const QList<WebcamSource::Format> formats = source_->Formats();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Setting"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const WebcamSource::Format& f : formats)
        list->addItem(f.text);
    // The rows are in the order of formats, so a row number serves directly as the format's index,
    // here and in SetFormat below.
    list->setCurrentRow(source_->CurrentFormat());
    layout->addWidget(formats.isEmpty() ? static_cast<QWidget*>(new QLabel(sLabel3->text(), &dialog)) : list);
    // The list has the dialog as its parent but is in no layout in this case; unless hidden it
    // would appear over the label.
    if (formats.isEmpty())
        list->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Without formats the list is empty and its current row is -1, so OK changes nothing.
    if (dialog.exec() == QDialog::Accepted && list->currentRow() >= 0)
        source_->SetFormat(list->currentRow());
}

void TWebcamForm::sSpeedButton3Click()
{
    // The device's own settings, applied as the sliders move.
    const QList<WebcamSource::Control> controls = source_->Controls();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Filter"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    if (controls.isEmpty())
        form->addRow(new QLabel(noCamera_ ? sLabel3->text() : QStringLiteral("The camera offers no settings."),
                                &dialog));
    for (const WebcamSource::Control& c : controls) {
        auto* slider = new QSlider(Qt::Horizontal, &dialog);
        slider->setRange(c.minimum, c.maximum);
        // The range comes first, because a slider limits its value to the range it has at that
        // moment. The signal is connected after both, so opening the dialog sends nothing to the
        // camera.
        slider->setValue(c.value);
        slider->setMinimumWidth(240);
        const QString name = c.name;
        // Each movement is sent at once under the control's name. Closing the dialog does not
        // restore the earlier values.
        connect(slider, &QSlider::valueChanged, this, [this, name](int v) { source_->SetControl(name, v); });
        form->addRow(c.name, slider);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    layout->addWidget(buttons);
    // The Close button has the reject role, so the box reports it as rejected.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.exec();
}

QString TWebcamForm::FreeSaveName(const QString& folder)
{
    // Free as a copy's name is free: no picture of that base name (of any
    // type, in any letter case) and no side file of it stands.
    return FirstFreeLibraryName(folder, [](int n) { return QStringLiteral("Webcam%1.bmp").arg(n); });
}

// Returns the path of the written file, or an empty string once the user has been told why it
// failed. It writes the file and does nothing else with it, so the caller has to use the returned
// path.
QString TWebcamForm::SaveCapturedPicture()
{
    // Looked up before the checks because the error messages quote it.
    const QString path = FreeSaveName(saveFolder_);
    // A null picture stays null through the conversion and is caught just below.
    const QImage picture = ImageEn2->Picture().convertToFormat(QImage::Format_RGB32);
    std::string error;
    bool ok = false;
    if (picture.isNull()) {
        error = "Unable to write to " + path.toStdString() + " (there is no captured picture).";
    } else {
        imaging::Layer layer;
        // The layer gets its own pixel memory here; a false result is reported as lack of memory,
        // and nothing is written.
        if (!layer.reset(picture.width(), picture.height())) {
            error = "Unable to write to " + path.toStdString() + " (not enough memory).";
        } else {
            // Copied row by row because the two images may pad their rows differently. A row is
            // width x 4 bytes, 2560 for a picture 640 wide.
            for (int y = 0; y < picture.height(); ++y)
                std::memcpy(layer.bitmap.row(y), picture.constScanLine(y), std::size_t(picture.width()) * 4);
            // The writer takes the file name as bytes, so the path is converted to the form the
            // system uses for file names.
            ok = imaging::SavePicture(QFile::encodeName(path).toStdString(), layer, &error);
        }
    }
    if (!ok) {
        ShowPrompt(QString::fromStdString(error), QStringLiteral("Note"), PromptIcon::Warning);
        return QString();
    }
    return path;
}
