// TForm1: the eight size handles and the rotate handle of the current layer,
// and the re-rendering of a layer from its record.
#include "editor/Unit1.h"

#include "documents/LayerRender.h"
#include "editor/HandleImage.h"
#include "views/LayerView.h"
#include "editor/TextRender.h"

#include <algorithm>
#include <cmath>

namespace {

// Places the size and rotate handles around the current layer and turns drags on them into changes
// of the layer's record, from which the picture is then rendered again. A press stores the handle,
// the grab point and the starting proportions or centre; moves go through ApplyLayerTransform; a
// release makes the reached angle the base of the next turn. Pointer positions arrive in screen
// units and are converted to bitmap units before they meet layer positions. Pictures are rendered
// from slot 0 of ViewWork, which must hold the current layer's masked crop by then.
constexpr int kMinDragSide = 10;

// A side computed from pointer positions, limited to what a layer may have.
int ClampSide(long long v) { return int(std::clamp<long long>(v, kMinDragSide, kMaxLayerSide)); }

// trunc(side / aspect) or trunc(side x aspect), limited like a side.
int DerivedSide(int side, double aspect, bool divide)
{
    // With side 300 and aspect 1.5, dividing gives 200. An aspect near zero can make the quotient
    // infinite, and then the side itself is returned.
    const double v = divide ? side / aspect : side * aspect;
    if (!std::isfinite(v))
        return side;
    // Half the int range only keeps the conversion to int defined; sizeFor applies the real side
    // limits with ClampSide.
    return int(std::clamp(std::trunc(v), double(INT_MIN / 2), double(INT_MAX / 2)));
}

} // namespace

void TForm1::ShowRotateHandle(bool show) { RotateDot->setVisible(show); }

void TForm1::ShowSizeHandles(bool show)
{
    for (int n = 1; n <= 8; ++n)
        DotImage[n]->setVisible(show);
}

void TForm1::PlaceRotateHandle()
{
    const imaging::LayerStack& display = Display();
    const int n = display.current();
    if (!display.valid(n))
        return;
    const imaging::Layer& l = display[n];
    // Centred over the layer's box, with the handle's lower edge 10 screen units above the box's
    // top at any zoom.
    RotateDot->move(ImagePan->xBmp2Scr(l.posX + l.displayWidth / 2) - RotateDot->width() / 2,
                    ImagePan->yBmp2Scr(l.posY) - RotateDot->height() - 10);
}

void TForm1::PlaceSizeHandles()
{
    const imaging::LayerStack& display = Display();
    const int n = display.current();
    // Layer 0 gets no size handles, and ApplyLayerTransform turns it away in the same way.
    if (n <= 0 || !display.valid(n))
        return;
    const imaging::Layer& l = display[n];
    const int L = l.posX, T = l.posY, W = l.displayWidth, H = l.displayHeight;
    const int dw = DotMaster->width(), dh = DotMaster->height();
    // The handles sit inside the box: a right-hand handle ends on the layer's right edge.
    // ApplyLayerTransform relies on this when it measures a drag from the handle's outer edges.
    const int left = ImagePan->xBmp2Scr(L), centre = ImagePan->xBmp2Scr(L + W / 2) - dw / 2,
              right = ImagePan->xBmp2Scr(L + W) - dw;
    const int top = ImagePan->yBmp2Scr(T), middle = ImagePan->yBmp2Scr(T + H / 2) - dh / 2,
              bottom = ImagePan->yBmp2Scr(T + H) - dh;
    // Handles are numbered row by row from 1, and the switch in ApplyLayerTransform uses the same
    // numbers. Entry 0 is a filler, since 0 means that no handle is being dragged.
    const QPoint places[9] = {{},
                              {left, top},
                              {centre, top},
                              {right, top},
                              {left, middle},
                              {right, middle},
                              {left, bottom},
                              {centre, bottom},
                              {right, bottom}};
    for (int h = 1; h <= 8; ++h)
        DotImage[h]->move(places[h]);
}

void TForm1::SetHandlesEnabled(bool enabled)
{
    // Switching off hides the handles at once; switching on only sets the flag and shows nothing
    // by itself.
    HandlesEnabled = enabled;
    if (!enabled) {
        ShowRotateHandle(false);
        ShowSizeHandles(false);
    }
}

void TForm1::SetLayerMoveEnabled(bool enabled)
{
    LayerMoveEnabled = enabled;
    ImagePan->setMoveLayers(enabled);
    if (!enabled) {
        ShowRotateHandle(false);
        ShowSizeHandles(false);
    }
}

// Mode 2 renders the layer again from its record around the same centre and ignores x and y. Mode
// 1 sizes it by the handle in DragHandleIndex, with x and y as the pointer's position in the view.
// Any other mode only puts the handles back in place.
void TForm1::ApplyLayerTransform(int x, int y, int mode)
{
    imaging::LayerStack& display = Display();
    const int n = display.current();
    if (n <= 0 || !display.valid(n) || !ViewWork)
        return;
    PhotoData* record = CurrentPhotoData();
    if (!record)
        return;
    PhotoData& R = *record;

    LayerView::PaintLock lock(ImagePan);
    imaging::Layer& layer = display[n];
    // Taken before rendering, which changes the layer's display size; the old box is needed
    // afterwards to hold the centre or the opposite edge still.
    const int W = layer.displayWidth, H = layer.displayHeight, L = layer.posX, T = layer.posY;

    auto rerender = [&] {
        if (R.IsText)
            RerenderTextLayer(layer, R);
        else
            ApplyLayerAdjustments(ViewWork->at(0), R, layer);
        layer.fitDisplayToBitmap();
    };

    if (mode == 2) {
        rerender();
        // A box 100 wide at 50 that becomes 140 wide moves to 50 + (100 - 140) / 2 = 30, so its
        // centre stays at 100.
        layer.posX = L + (W - layer.displayWidth) / 2;
        layer.posY = T + (H - layer.displayHeight) / 2;
    } else if (mode == 1) {
        const int dw = DotMaster->width(), dh = DotMaster->height();
        // Taking off the grab point gives the handle's own corners, so the layer doesn't jump by
        // the distance between the pointer and the handle's edge when a drag begins.
        const long long hx0 = ImagePan->xScr2Bmp(x - GrabInHandleX);
        const long long hy0 = ImagePan->yScr2Bmp(y - GrabInHandleY);
        const long long hx1 = ImagePan->xScr2Bmp(x - GrabInHandleX + dw);
        const long long hy1 = ImagePan->yScr2Bmp(y - GrabInHandleY + dh);
        const int Wr = R.Width, Hr = R.Height;
        // A record from a file may hold any aspect; fall back to the record's
        // own proportions, or square.
        double A = R.Aspect;
        if (!std::isfinite(A) || A <= 0)
            A = (Wr > 0 && Hr > 0) ? double(Wr) / Hr : 1.0;
        const int angle = NormalizedAngle(R.Angle);
        // The record holds the size before rotation, while the handles sit on the rotated box. For
        // a layer lying on its side the two sides swap roles: at 90 degrees, pulling handle 5
        // right by 20 adds 20 to the record's height.
        const bool onSide = (angle > 45 && angle <= 135) || (angle > 225 && angle <= 315);
        // What the dragged handle asks for: one side that follows the
        // pointer (the lead) and, at a corner, the other from Aspect.
        bool widthLeads = true, proportional = false;
        long long lead = Wr;
        auto corner = [&](bool byWidth, long long side) {
            widthLeads = byWidth;
            proportional = true;
            lead = side;
        };
        auto edge = [&](bool width, long long side) {
            widthLeads = width;
            lead = side;
        };
        const int handle = DragHandleIndex;
        switch (handle) {
        case 1: {
            // The top left corner follows the mean of both movements. For a 400 x 200 record
            // pulled 20 left and 10 up, d is -15, so the width becomes 415 and the height 207.
            const long long d = ((hy0 - T) + (hx0 - L)) / 2;
            corner(Wr > Hr, (Wr > Hr ? Wr : Hr) - d);
            break;
        }
        case 2:
            edge(onSide, (onSide ? Wr : Hr) + (T - hy0));
            break;
        case 3:
            // This corner and the two lower ones follow the pointer along one axis only, that of
            // the record's longer side; Aspect supplies the other side.
            corner(Wr > Hr, Wr > Hr ? Wr + (hx1 - (L + W)) : Hr + (T - hy0));
            break;
        case 4:
            edge(!onSide, (onSide ? Hr : Wr) + (L - hx0));
            break;
        case 5:
            edge(!onSide, (onSide ? Hr : Wr) + (hx1 - (L + W)));
            break;
        case 6:
            corner(Wr > Hr, Wr > Hr ? Wr + (L - hx0) : Hr + (hy1 - (T + H)));
            break;
        case 7:
            edge(onSide, (onSide ? Wr : Hr) + (hy1 - (T + H)));
            break;
        case 8:
            corner(Wr > Hr, Wr > Hr ? Wr + (hx1 - (L + W)) : Hr + (hy1 - (T + H)));
            break;
        default:
            break;
        }
        // The size for a lead side: each side at least kMinDragSide.
        auto sizeFor = [&](long long side, int& w, int& h) {
            const int s = ClampSide(side);
            if (widthLeads) {
                w = s;
                // An edge drag keeps the record's other side, apart from bringing it within the
                // limits.
                h = ClampSide(proportional ? DerivedSide(s, A, true) : Hr);
            } else {
                h = s;
                w = ClampSide(proportional ? DerivedSide(s, A, false) : Wr);
            }
        };
        const int ri = GetCurrentLayerIndex(); // the record's layer
        int newW = Wr, newH = Hr;
        sizeFor(lead, newW, newH);
        if ((newW > Wr || newH > Hr) && !LayerMayTakeSize(ri, newW, newH)) {
            // Growing stops at the largest size on the way that the layer
            // may take: within its caps and the project's budget.
            long long fits = widthLeads ? Wr : Hr, past = lead;
            // Halves the gap between a size taken as fitting and one that is too large. Going from
            // 100 to 900 where 350 is the most allowed, it tries 500, 300, 400, 350 and so on, and
            // ends with fits at 350 and past at 351.
            while (past - fits > 1) {
                const long long mid = fits + (past - fits) / 2;
                int w = 0, h = 0;
                sizeFor(mid, w, h);
                (LayerMayTakeSize(ri, w, h) ? fits : past) = mid;
            }
            sizeFor(fits, newW, newH);
            // The starting side was never tested by the search, and the side derived from it can
            // differ from the record's, so the result is checked once more before it replaces the
            // old size.
            if (!LayerMayTakeSize(ri, newW, newH)) {
                newW = Wr;
                newH = Hr;
            }
            TellLayerAtLimit();
        } else if (lead > (widthLeads ? Wr : Hr) && (lead > kMaxLayerSide || std::max(newW, newH) >= kMaxLayerSide)) {
            // A side stopped at the largest a layer may have.
            TellLayerAtLimit();
        }
        // An unchanged size skips the rendering, and a handle number outside 1 to 8 changes
        // nothing.
        if (handle >= 1 && handle <= 8 && (newW != Wr || newH != Hr)) {
            R.Width = newW;
            R.Height = newH;
            rerender();
            const int w2 = layer.displayWidth, h2 = layer.displayHeight;
            // The edge opposite the dragged handle stays put. With handle 4, a box at 100 that
            // grows from 200 to 250 wide moves to 50, and its right edge remains at 300.
            const bool keepRight = handle == 1 || handle == 2 || handle == 4 || handle == 6;
            const bool keepBottom = handle == 1 || handle == 2 || handle == 4 || handle == 3;
            layer.posX = keepRight ? L + W - w2 : L;
            layer.posY = keepBottom ? T + H - h2 : T;
        }
    }
    PlaceRotateHandle();
    PlaceSizeHandles();
    ImagePan->layerChanged(n);
}

void TForm1::RefreshCurrentLayer()
{
    if (!ViewOriginals)
        return;
    const int n = ViewOriginals->current();
    if (!ViewOriginals->valid(n) || !ViewFeathered->valid(n) || !Display().valid(n) || n >= int(Layers.size()))
        return;
    {
        LayerView::PaintLock lock(ImagePan);
        // The order matters: the masked crop goes into the work slot first, and the adjustments
        // then read it from there to fill the display layer.
        ApplyLayerMaskCrop(ViewOriginals->at(n), ViewFeathered->at(n), Layers[std::size_t(n)], ViewWork->at(0));
        ApplyLayerAdjustments(ViewWork->at(0), Layers[std::size_t(n)], Display()[n]);
        Display()[n].fitDisplayToBitmap();
        ImagePan->layerChanged(n);
        // The zeros are ignored in mode 2. This pass renders a text record as text and puts the
        // handles around the new box.
        ApplyLayerTransform(0, 0, 2);
        if (n == 2) {
            // The background always follows the overlay's record.
            Layers[0] = Layers[2];
            // The work slot now holds layer 0's crop instead of layer 2's; DotMasterMouseDown
            // fills it again before a size drag.
            ApplyLayerMaskCrop(ViewOriginals->at(0), ViewFeathered->at(0), Layers[0], ViewWork->at(0));
            ApplyLayerAdjustments(ViewWork->at(0), Layers[0], Display()[0]);
            Display()[0].fitDisplayToBitmap();
            ImagePan->layerChanged(0);
        }
    }
    // Stands outside the block so that the paint lock has ended by the time the view repaints.
    ImagePan->repaintView();
}

// ---------------------------------------------------------------- size handles

void TForm1::DotMasterMouseDown(HandleImage* handle, int x, int y)
{
    const int px = handle->x() + x, py = handle->y() + y;
    DragHandleIndex = handle->number();
    PhotoData* R = CurrentPhotoData();
    const int n = GetCurrentLayerIndex();
    if (LayerAtPoint(px, py) != -1 && R) {
        GrabInHandleX = x;
        GrabInHandleY = y;
        // Fixed once per press, so rounding in the many steps of a corner drag can't add up and
        // shift the proportions.
        if (R->Height != 0)
            R->Aspect = double(R->Width) / R->Height;
        // Every move of the drag renders from this crop, not from the previous move's result, so
        // repeated scaling doesn't wear the picture down.
        if (ViewOriginals->valid(n) && ViewFeathered->valid(n))
            ApplyLayerMaskCropAt(ViewOriginals->at(n), ViewFeathered->at(n), *R, ViewWork->at(0));
    }
    const imaging::LayerStack& display = Display();
    if (display.valid(display.current())) {
        GrabOffsetX = display[display.current()].posX - ImagePan->xScr2Bmp(px);
        GrabOffsetY = display[display.current()].posY - ImagePan->yScr2Bmp(py);
    }
}

void TForm1::DotMasterMouseMove(HandleImage* handle, int x, int y)
{
    if (DragHandleIndex > 0)
        ApplyLayerTransform(handle->x() + x, handle->y() + y, 1);
    PlaceRotateHandle();
    ShowRotateHandle(true);
}

void TForm1::DotMasterMouseUp(HandleImage* handle)
{
    Q_UNUSED(handle);
    PhotoData* R = CurrentPhotoData();
    if (Display().count() > 1 && R) {
        RotateDragging = false;
        R->BaseAngle = R->Angle;
        DragHandleIndex = 0;
        // An edge drag changes the proportions, so they are taken again from the final size.
        if (R->Height != 0)
            R->Aspect = double(R->Width) / R->Height;
    }
    SetModified();
}

// ---------------------------------------------------------------- rotate handle

bool TForm1::RotateHandleAngle(long long dx, long long dy, int baseAngle, int& angle)
{
    // At the centre itself there is no direction; angle is left as it was and the caller must not
    // use it as a new value.
    if (dx == 0 && dy == 0)
        return false;
    const long double length = std::sqrt((long double)dx * dx + (long double)dy * dy);
    long double c = (long double)dx / length;
    // Rounding could push the quotient just past 1, where acos has no result.
    c = std::clamp(c, -1.0L, 1.0L);
    long long d = (long long)std::trunc(360.0L - std::acos(c) * 180.0L * 0.31830987732601135L);
    if (dy < 0)
        d = 360 - d;
    // Straight above the centre, d is 270 and then 90 after the mirroring, so v equals baseAngle.
    // Straight left gives d = 180 and v = baseAngle + 90: turning to the left counts upwards.
    long long v = d + (long long)baseAngle - 90;
    if (v < 0)
        v += 360;
    if (v < 0) // only a base angle far outside 0..360 gets here
        v = ((v % 360) + 360) % 360;
    // Exactly 360 is left alone, so the result runs from 0 to 360 inclusive.
    if (v > 360)
        v %= 360;
    angle = int(v);
    return true;
}

void TForm1::RotateDotMouseDown()
{
    RotateDragging = true;
    PhotoData* R = CurrentPhotoData();
    const imaging::LayerStack& display = Display();
    if (!R || !display.valid(display.current()))
        return;
    const imaging::Layer& l = display[display.current()];
    // The centre is fixed at the press, because the box changes size as the layer turns and a
    // centre that moved with it would disturb the angle.
    R->RotationCenterX = l.posX + l.displayWidth / 2;
    R->RotationCenterY = l.posY + l.displayHeight / 2;
}

void TForm1::RotateDotMouseMove(int x, int y)
{
    const int a = ImagePan->xScr2Bmp(RotateDot->x() + x);
    const int b = ImagePan->yScr2Bmp(RotateDot->y() + y);
    if (!LeftButtonDown || !LeftButtonDown())
        return;
    PhotoData* R = CurrentPhotoData();
    if (RotateDragging && R) {
        int angle = R->Angle;
        // The angle is worked out from BaseAngle, which stays the same during the drag, so moves
        // don't accumulate. An unchanged whole degree skips the rendering.
        if (RotateHandleAngle((long long)a - R->RotationCenterX, (long long)b - R->RotationCenterY, R->BaseAngle,
                              angle) &&
            angle != R->Angle) {
            // A turn stops where the layer's box would take the project past its budget.
            if (!LayerMayTakeAngle(GetCurrentLayerIndex(), angle)) {
                TellLayerAtLimit();
                PlaceRotateHandle();
                return;
            }
            R->Angle = angle;
            ApplyLayerTransform(a, b, 2);
        }
    }
    // The handle returns to its place above the box instead of staying under the pointer.
    PlaceRotateHandle();
}

void TForm1::RotateDotMouseUp()
{
    RotateDragging = false;
    // The next drag starts from this angle; with the old base, the layer would jump back at its
    // first move.
    if (PhotoData* R = CurrentPhotoData())
        R->BaseAngle = R->Angle;
    DragHandleIndex = 0;
    SetModified();
}
