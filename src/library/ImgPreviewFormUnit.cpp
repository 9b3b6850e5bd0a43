/*
 * Loads, renders and shows the hover preview, and takes it down together with the widget it
 * belongs to. A caller gets the instance from EnsureHoverPreview, then calls LoadFile and ShowAt
 * in that order, since ShowAt acts on the samePath_ and loadFailed_ flags that LoadFile leaves.
 * Watch ties the window to one owner at a time, whose hiding, closing or destruction leads through
 * OwnerGone to a queued CloseHoverPreview.
 */
#include "library/ImgPreviewFormUnit.h"

#include "documents/FileGRVT.h"
#include "documents/PictureHelpers.h"
#include "documents/Prompt.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

TImgPreviewForm* HoverPreviewForm = nullptr;

namespace {

constexpr int kLongSide = 300;
constexpr int kFrame = 5;

// The preview picture: the layers merged (colour and alpha kept apart),
// resampled with Lanczos-3 to size, over a chessboard where it is transparent.
QImage RenderPreview(const imaging::LayerStack& stack, QSize size)
{
    // The base layer must have pixels, which LoadFile checks first. It is drawn whatever its
    // visible flag says; the layers above it only when theirs is set.
    imaging::Layer merged = stack.at(0);
    merged.posX = merged.posY = 0;
    merged.ensureAlpha();
    merged.fitDisplayToBitmap();
    for (int i = 1; i < stack.count(); ++i) {
        if (stack.at(i).visible)
            imaging::DrawLayer(merged, stack.at(i), 0, 0);
    }
    imaging::Resample(merged, size.width(), size.height(), imaging::Filter::Lanczos3);

    QImage out(size, QImage::Format_RGB32);
    QPainter p(&out);
    const int cell = 8;
    // Covers all of out, whose pixels start uninitialised. The cell at (8, 0) gives 1 + 0, odd, so
    // grey; the one at (8, 8) gives 2, so white.
    for (int y = 0; y < size.height(); y += cell)
        for (int x = 0; x < size.width(); x += cell)
            p.fillRect(x, y, cell, cell, ((x / cell + y / cell) & 1) ? QColor(204, 204, 204) : Qt::white);
    QImage pic(merged.width(), merged.height(), QImage::Format_ARGB32);
    for (int y = 0; y < merged.height(); ++y) {
        const std::uint32_t* src = merged.bitmap.row(y);
        const std::uint8_t* a = merged.alpha.row(y);
        auto* dst = reinterpret_cast<std::uint32_t*>(pic.scanLine(y));
        // The alpha plane replaces the top byte of the colour: 0x00112233 with alpha 0x80 becomes
        // 0x80112233. Format_ARGB32 is not premultiplied, so the colour goes in unscaled.
        for (int x = 0; x < merged.width(); ++x)
            dst[x] = (src[x] & 0x00FFFFFFu) | (std::uint32_t(a[x]) << 24);
    }
    p.drawImage(0, 0, pic);
    return out;
}

} // namespace

QSize PreviewViewSize(int w, int h)
{
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    // The 64-bit product cannot overflow for large sides. 1200 x 800 gives 800 * 300 / 1200 = 200,
    // so 300 x 200; a square takes the branch below and gives 300 x 300.
    if (h < w)
        return QSize(kLongSide, int(std::int64_t(h) * kLongSide / w));
    return QSize(int(std::int64_t(w) * kLongSide / h), kLongSide);
}

TImgPreviewForm::TImgPreviewForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("ImgPreviewForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    ImageEn1 = new QLabel(this);
    ImageEn1->setObjectName(QStringLiteral("ImageEn1"));
    ImageEn1->installEventFilter(this);
    resize(kLongSide + 2 * kFrame, kLongSide + 2 * kFrame);
}

void TImgPreviewForm::LoadFile(const QString& path)
{
    if (path == filePath_) {
        samePath_ = true;
        return;
    }
    // Hidden before loading, so a load that fails leaves no earlier picture on screen.
    if (isVisible())
        hide();
    samePath_ = false;

    // A preview is never worth a message: a picture or side file that does
    // not load (or whose side file names a picture that does not) gives no
    // preview and no message box, now or queued for later.
    const QuietPrompts quiet;

    // The side file, when there is one, must be accepted, and the picture must read.
    const QString side = OwnedSideFile(path);
    if (!side.isEmpty() && QFileInfo(side).isFile() && !TFileGRVT().IsValid(side)) {
        loadFailed_ = true;
        return;
    }
    if (!IsPictureLoadable(path)) {
        loadFailed_ = true;
        return;
    }
    imaging::LayerStack view;
    if (!LoadTemplateIntoView(path, view) || view.at(0).empty()) {
        loadFailed_ = true;
        return;
    }
    loadFailed_ = false;
    // Recorded only on success, so a path that has just failed is tried afresh when it comes
    // again.
    filePath_ = path;

    const QSize size = PreviewViewSize(view.at(0).width(), view.at(0).height());
    ImageEn1->setGeometry(kFrame, kFrame, size.width(), size.height());
    ImageEn1->setPixmap(QPixmap::fromImage(RenderPreview(view, size)));
    resize(size.width() + 2 * kFrame, size.height() + 2 * kFrame);
}

void TImgPreviewForm::ShowAt(int x, int y, QWidget* owner)
{
    // Leaves before the move: a visible preview keeps its place, and one clicked away stays away
    // while the same path is repeated.
    if (samePath_)
        return;
    move(x, y);
    if (loadFailed_)
        return;
    Watch(owner);
    show();
}

void TImgPreviewForm::Watch(QWidget* owner)
{
    if (owner == owner_)
        return;
    if (owner_) {
        owner_->removeEventFilter(this);
        // Without this, the destruction of a former owner would still hide a preview that now
        // belongs to another widget.
        disconnect(owner_, &QObject::destroyed, this, nullptr);
    }
    owner_ = owner;
    if (!owner)
        return;
    owner->installEventFilter(this);
    connect(owner, &QObject::destroyed, this, &TImgPreviewForm::OwnerGone);
}

void TImgPreviewForm::OwnerGone()
{
    // Not deleted here: this may run inside the owner's event delivery.
    hide();
    // By the time this runs the form may be deleted, which the QPointer shows, or shown again for
    // a new owner, in which case it is kept. Hide followed by Close queues two calls; the second
    // finds the form gone.
    QMetaObject::invokeMethod(
        qApp,
        [self = QPointer<TImgPreviewForm>(this)] {
            if (self && self == HoverPreviewForm && self->isHidden())
                CloseHoverPreview();
        },
        Qt::QueuedConnection);
}

bool TImgPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == owner_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        OwnerGone();
        // The owner still has to handle its own event.
        return false;
    }
    if (watched == ImageEn1 && event->type() == QEvent::MouseButtonPress) {
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TImgPreviewForm& EnsureHoverPreview()
{
    // Created without a parent, so no widget deletes it; the reference returned is good only until
    // CloseHoverPreview.
    if (!HoverPreviewForm)
        HoverPreviewForm = new TImgPreviewForm(nullptr);
    return *HoverPreviewForm;
}

void CloseHoverPreview()
{
    delete HoverPreviewForm;
    HoverPreviewForm = nullptr;
}
