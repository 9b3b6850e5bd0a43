// TImageFrame: dragging a thumbnail out of the grid and the category drop
// list under the combo.

#include "library/ImageFrameUnit.h"

#include "documents/FileGRVT.h"
#include "documents/Prompt.h"
#include "library/DragFormUnit.h"
#include "library/FilesManager.h"
#include "library/ImgPreviewFormUnit.h"
#include "library/MyDragObject.h"
#include "library/ThumbGrid.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>

namespace {

constexpr int kLabelWidth = 109;
constexpr int kLabelHeight = 21;
const QColor kHoverBack(0, 125, 215);

void SetLabelColours(QLabel* label, const QColor& text, const QColor& back)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, back);
    label->setPalette(pal);
}

} // namespace

// ---------------------------------------------------------------- dragging

void TImageFrame::ImageGroupMouseDown(QPoint pos, Qt::MouseButton)
{
    const int x = pos.x() + ImageGroup->ScrollOffsetX();
    const int y = pos.y() + ImageGroup->ScrollOffsetY();
    const int a = ImageGroup->ItemAt(x, y);
    if (a == -1) {
        grabArmed_ = false;
        return;
    }
    if (ImageGroup->SelectedItem() != a)
        ImageGroup->SetSelectedItem(a);
    if (!buttonsEnabled_)
        return;
    selectedIndex_ = ImageGroup->SelectedItem();
    UpdateEditPanel();

    mouseDownPos_ = ImageGroup->viewport()->mapToGlobal(pos);
    grabArmed_ = true;
    const QPoint cell = ThumbGrid::CellTopLeft(a);
    grabOffset_ = QPoint(x - cell.x(), y - cell.y());
    const QImage thumb = ImageGroup->Model()->ThumbAt(a);
    dragForm_ = std::make_unique<TDragForm>();
    dragForm_->SetBitmap(thumb);
    const int w = thumb.width(), h = thumb.height();
    const int ox = h < w ? 0 : (h - w) / 2;
    const int oy = h < w ? (w - h) / 2 : 0;
    dragForm_->SetOffset(grabOffset_.x() - ox, grabOffset_.y() - oy);
}

void TImageFrame::ImageGroupMouseMove(QPoint pos, Qt::MouseButtons buttons)
{
    // buttons is the state the move itself carries; the grab was armed by a
    // press on a thumb and is disarmed as soon as that press is over.
    if (!buttonsEnabled_ || !(buttons & Qt::LeftButton) || !grabArmed_ || dragging_)
        return;
    const QPoint now = ImageGroup->viewport()->mapToGlobal(pos);
    if (std::abs(now.x() - mouseDownPos_.x()) > 3 || std::abs(now.y() - mouseDownPos_.y()) > 3)
        ImageGroupStartDrag();
}

void TImageFrame::ImageGroupStartDrag()
{
    CloseHoverPreview();
    if (ImageGroup->Count() == 0)
        return;
    // The press is spent: another drag needs another press on a thumb.
    grabArmed_ = false;
    auto* object = new TMyDragObject(this);
    object->IsTemplate = templateMode_;
    object->FileName = SelectedPath();
    object->OnEndDrag = [this](QObject*, int, int) { ImageGroupEndDrag(); };

    auto* drag = new QDrag(this);
    drag->setMimeData(object);
    object->SetDrag(drag);
    if (dragForm_) {
        dragForm_->StartFollow();
        drag->setPixmap(dragForm_->Picture());
        drag->setHotSpot(dragForm_->Offset());
    }
    // The drag owns the object and the platform owns the drag: both may be
    // freed by the time the drag returns, and neither is freed here.
    const QPointer<TMyDragObject> alive(object);
    dragging_ = true;
    QObject* target = RunDrag(drag);
    dragging_ = false;
    const QPoint at = QCursor::pos();
    if (alive)
        alive->EndDrag(target, at.x(), at.y());
    else
        ImageGroupEndDrag();
}

void TImageFrame::ImageGroupEndDrag()
{
    // However the drag ended (a drop anywhere, Escape, a way out of the list
    // that it did not notice), the drop list never stays over the grid.
    if (!LabelPanel->isHidden())
        HideLabelPanel();
    if (dragForm_) {
        dragForm_->StopFollow();
        dragForm_.reset();
    }
    ImageGroup->viewport()->update();
}

// ---------------------------------------------------------------- drop list

void TImageFrame::BuildLabelPanel()
{
    qDeleteAll(dropLabels_);
    dropLabels_.clear();
    const QPoint comboPos = ComboBox1->mapTo(this, QPoint(0, 0));
    const int n = ComboBox1->count();
    LabelPanel->setGeometry(comboPos.x(), comboPos.y() + ComboBox1->height(), ComboBox1->width(),
                            n * kLabelHeight + 4);
    QFont font = LabelPanel->font();
    font.setPixelSize(13);
    for (int j = 0; j < n; ++j) {
        auto* label = new QLabel(ComboBox1->itemText(j), LabelPanel);
        label->setObjectName(QStringLiteral("Label%1").arg(j));
        label->setProperty("tag", j);
        label->setFont(font);
        label->setAutoFillBackground(true);
        SetLabelColours(label, Qt::black, Qt::white);
        label->setGeometry(2, j * kLabelHeight + 2, kLabelWidth, kLabelHeight);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setAcceptDrops(true);
        label->installEventFilter(this);
        label->show();
        dropLabels_.append(label);
    }
    LabelPanel->raise();
}

void TImageFrame::ComboBox1DragOver(QDragEnterEvent* e)
{
    const TMyDragObject* object = TMyDragObject::From(e->mimeData());
    if (!object || object->IsTemplate != templateMode_) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    BuildLabelPanel();
    LabelPanel->show();
    LabelPanel->raise();
    for (QLabel* label : std::as_const(dropLabels_)) {
        QFont f = label->font();
        f.setBold(label->text() == ComboBox1->currentText());
        label->setFont(f);
    }
    update();
}

void TImageFrame::HideLabelPanel()
{
    if (LabelPanel->isVisible() || !LabelPanel->isHidden())
        LabelPanel->hide();
    update();
}

void TImageFrame::HideLabelPanelUnlessCursorIn(bool orCombo)
{
    const QPoint cursor = QCursor::pos();
    const QRect list(LabelPanel->mapToGlobal(QPoint(0, 0)), LabelPanel->size());
    const QRect combo(ComboBox1->mapToGlobal(QPoint(0, 0)), ComboBox1->size());
    if (list.contains(cursor) || (orCombo && combo.contains(cursor)))
        return;
    HideLabelPanel();
}

void TImageFrame::LabelMouseEnter(QLabel* label)
{
    if (label->text() != ComboBox1->currentText())
        SetLabelColours(label, Qt::white, kHoverBack);
}

void TImageFrame::LabelMouseLeave(QLabel* label)
{
    if (label->text() != ComboBox1->currentText())
        SetLabelColours(label, Qt::black, Qt::white);
}

void TImageFrame::LabelDragDrop(QLabel* label, const QMimeData* mime)
{
    const TMyDragObject* object = TMyDragObject::From(mime);
    if (label->text() != ComboBox1->currentText() && object) {
        // A copy: the move may tell the user something, and the drag that
        // owns the object can be freed while the message is open.
        const QString file = object->FileName;
        MoveToCategory(file, label->property("tag").toInt());
    }
    HideLabelPanel();
}

bool TImageFrame::DropListEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == ComboBox1) {
        switch (type) {
        case QEvent::DragEnter:
            ComboBox1DragOver(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::DragMove:
            event->setAccepted(LabelPanel->isVisible());
            return true;
        case QEvent::DragLeave:
            // Over the list it stays open.
            HideLabelPanelUnlessCursorIn(false);
            return true;
        case QEvent::Drop:
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            HideLabelPanel();
            return true;
        default:
            return false;
        }
    }
    auto* label = qobject_cast<QLabel*>(watched);
    const bool isLabel = label && dropLabels_.contains(label);
    if (watched != LabelPanel && !isLabel)
        return false;
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // The list and its labels accept every drag.
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        if (isLabel && type == QEvent::DragEnter)
            LabelMouseEnter(label);
        return true;
    case QEvent::Enter:
        if (isLabel)
            LabelMouseEnter(label);
        return false;
    case QEvent::DragLeave:
    case QEvent::Leave:
        if (isLabel)
            LabelMouseLeave(label);
        // A drag that leaves a label straight out of the list reaches no
        // event of the list itself: the label's leave checks for it too.
        if (!isLabel || type == QEvent::DragLeave)
            HideLabelPanelUnlessCursorIn(true);
        return type == QEvent::DragLeave;
    case QEvent::Drop:
        if (isLabel) {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            LabelDragDrop(label, drop->mimeData());
            return true;
        }
        return false;
    default:
        return false;
    }
}
