// TForm1: zoom and scrolling of the editing view.
#include "editor/Unit1.h"

#include "views/LayerView.h"

#include <QAction>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

#include <cmath>

namespace {

int Trunc(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

// Page, position and range of one scroll bar, all in picture pixels; the bar
// shows only when the range exceeds the page by more than one pixel.
void SetScrollBar(QScrollBar* bar, int page, int position, int range)
{
    const QSignalBlocker block(bar);
    if (range > page + 1) {
        bar->setRange(0, range - page);
        bar->setPageStep(page);
        bar->setSingleStep(1);
        bar->setValue(position);
        bar->show();
    } else {
        bar->hide();
    }
    bar->update();
}

} // namespace

void TForm1::ZoomBigButtonClick() { ImagePan->setZoom(ImagePan->zoom() + 10); }

void TForm1::ZoomSmallButtonClick() { ImagePan->setZoom(ImagePan->zoom() - 5); }

void TForm1::ZoomFitClick() { ImagePan->fit(); }

void TForm1::ZoomNormalClick() { ImagePan->setZoom(100); }

void TForm1::ImagePanViewChange(int kind)
{
    if (!IsTemplateLoaded())
        return;
    // The handles follow the layer after a scroll as well as after a zoom.
    PlaceRotateHandle();
    PlaceSizeHandles();
    if (kind == 1) {
        ZoomNormal->setEnabled(ImagePan->zoom() != 100);
        ZoomFit->setEnabled(ImagePan->zoom() != ImagePan->fitZoom());
        emit zoomButtonsChanged(ZoomFit->isEnabled(), ZoomNormal->isEnabled());
    }
    if (!Scrolling)
        UpdateScrollBars();
}

void TForm1::ImagePanZoomRequest(double& newZoom)
{
    if (!IsTemplateLoaded())
        newZoom = 100;
}

void TForm1::UpdateScrollBars()
{
    if (!IsTemplateLoaded()) {
        ScrollBar1->hide();
        ScrollBar2->hide();
        return;
    }
    const double zoom = ImagePan->zoom();
    const imaging::Layer& picture = Display()[0];
    SetScrollBar(ScrollBar1, Trunc(ImagePan->visiblePictureWidth() * 100.0 / zoom),
                 Trunc(ImagePan->scrollX() * 100.0 / zoom), picture.width());
    SetScrollBar(ScrollBar2, Trunc(ImagePan->visiblePictureHeight() * 100.0 / zoom),
                 Trunc(ImagePan->scrollY() * 100.0 / zoom), picture.height());
}

void TForm1::ScrollBar1Change(int position)
{
    Scrolling = true;
    ImagePan->setScroll(Trunc(position * ImagePan->zoom() * 0.01), ImagePan->scrollY());
    Scrolling = false;
}

void TForm1::ScrollBar2Change(int position)
{
    Scrolling = true;
    ImagePan->setScroll(ImagePan->scrollX(), Trunc(position * ImagePan->zoom() * 0.01));
    Scrolling = false;
}
