/*
 * Shows a stack of picture layers in a widget at a zoom and scroll, with frames drawn on top, and
 * turns mouse input into signals, layer moves and zooming. Layer 0 sets the picture's size;
 * scroll, centring and the conversions between widget and picture pixels follow from it. Changes
 * pass through repaintArea, which drops the frames they touch, to requestUpdate, which a PaintLock
 * can hold back. paintEvent then draws from bottom to top, using one premultiplied copy per layer
 * that is remade or patched only when it no longer fits. Whoever changes a layer must report it
 * here, or the old copy keeps showing.
 */
#include "views/LayerView.h"

#include "documents/PictureHelpers.h"
#include "imaging/Parallel.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kMaxZoom = 100000.0; // percent; keeps widget coordinates inside int
constexpr double kWheelStep = 1.08;   // one wheel notch zooms by 8 %

// Stops at half the int range, so the sum of two results still fits an int. Casting a double
// outside the int range would be undefined.
int ClampToInt(double v)
{
    // Only NaN differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX / 2))
        return INT_MAX / 2;
    if (v <= double(INT_MIN / 2))
        return INT_MIN / 2;
    return int(v);
}

// Rounds down, not towards zero: -0.5 gives -1, so a point just left of the picture does not count
// as pixel 0.
int FloorToInt(double v) { return ClampToInt(std::floor(v)); }

// Extent of n picture pixels at factor z, in whole widget pixels. The small
// bias keeps products such as 1000 x 0.4 from falling one pixel short.
int ZoomedExtent(int n, double z) { return FloorToInt(double(n) * z + 1e-7); }

// Effective alpha of a layer pixel: alpha plane x transparency / 255.
inline unsigned EffectiveAlpha(unsigned alpha, unsigned t)
{
    if (t == 255)
        return alpha;
    // Divides by 255 with rounding but without a division. With alpha 200 and t 128: 25600 + 128 =
    // 25728, plus its own upper byte 100 is 25828, and shifted by 8 that is 100 (exactly 100.39).
    const unsigned m = alpha * t + 128;
    return (m + (m >> 8)) >> 8;
}

// Premultiplied ARGB (colour x alpha x transparency / 255) of the layer's
// pixels in area, written into out, which holds the layer's pixels from
// origin on.
void PremultiplyInto(const imaging::Layer& layer, QImage& out, const QPoint& origin, const QRect& area)
{
    const int w = layer.bitmap.width(), h = layer.bitmap.height();
    // Clipped to the layer and to what out covers, so callers may pass an area that reaches past
    // either.
    const QRect r = area.intersected(QRect(0, 0, w, h)).intersected(QRect(origin, out.size()));
    if (out.isNull() || r.isEmpty())
        return;
    // An alpha plane of another size than the bitmap is ignored and the layer counts as opaque,
    // which keeps the row reads below in range.
    const bool hasAlpha = layer.alpha.width() == w && layer.alpha.height() == h;
    const unsigned t = unsigned(std::clamp(layer.transparency, 0, 255));
    const int xs = r.left(), xe = r.right() + 1;
    imaging::ParallelRows(r.height(), r.width(), [&](int y0, int y1) {
        for (int y = r.top() + y0; y < r.top() + y1; ++y) {
            const std::uint32_t* src = layer.bitmap.row(y);
            const std::uint8_t* a = hasAlpha ? layer.alpha.row(y) : nullptr;
            // Moved back by origin.x() so that dst takes the same x as src and a, though out
            // starts at origin.
            auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y - origin.y())) - origin.x();
            for (int x = xs; x < xe; ++x) {
                const unsigned alpha = EffectiveAlpha(a ? a[x] : 255u, t);
                const std::uint32_t p = src[x];
                if (alpha == 255) {
                    dst[x] = 0xFF000000u | (p & 0x00FFFFFFu);
                } else if (alpha == 0) {
                    dst[x] = 0;
                } else {
                    // Red and blue together, then green: x * a / 255 rounded.
                    std::uint32_t rb = (p & 0x00FF00FFu) * alpha + 0x00800080u;
                    // Both channels are worked on in one word. Each product is at most 255 x 255 +
                    // 128 = 65153, which fits its 16 bits, so blue never carries into red.
                    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
                    std::uint32_t g = (p & 0x0000FF00u) * alpha + 0x00008000u;
                    g = ((g + ((g >> 8) & 0x0000FF00u)) >> 8) & 0x0000FF00u;
                    dst[x] = (alpha << 24) | rb | g;
                }
            }
        }
    });
}

// Premultiplied ARGB copy of the part of a layer (layer pixels).
QImage Premultiplied(const imaging::Layer& layer, const QRect& part)
{
    // part has to lie inside the layer: PremultiplyInto writes only pixels the layer has.
    QImage out = PictureMemoryImage(part.size(), QImage::Format_ARGB32_Premultiplied);
    PremultiplyInto(layer, out, part.topLeft(), part);
    return out;
}

// Premultiplied copy of a layer made smaller to tw x th, bilinear over
// 2 x 2 source pixels (the view's fast linear zoom filter). Colours are
// weighted by their alpha, so nothing hidden under alpha 0 shows at edges.
// Only the target pixels in area are written into out, which holds the
// target pixels from origin on.
void ScaleInto(const imaging::Layer& layer, int tw, int th, QImage& out, const QPoint& origin, const QRect& area)
{
    const int sw = layer.bitmap.width(), sh = layer.bitmap.height();
    const QRect r = area.intersected(QRect(0, 0, tw, th)).intersected(QRect(origin, out.size()));
    if (out.isNull() || sw <= 0 || sh <= 0 || r.isEmpty())
        return;
    const bool hasAlpha = layer.alpha.width() == sw && layer.alpha.height() == sh;
    const unsigned t = unsigned(std::clamp(layer.transparency, 0, 255));
    // Source column pairs and 7-bit weights for every target column.
    struct Tap {
        int i0, i1;
        unsigned f; // weight of i1, 0..128
    };
    // Maps the centre of each target pixel into the source. Going from 4 pixels to 2, target 0
    // lands at 0.5 * 2 - 0.5 = 0.5, which is pixels 0 and 1 with weight 64 each; target 1 lands at
    // 2.5, pixels 2 and 3.
    auto taps = [](int target, int source) {
        std::vector<Tap> v(static_cast<std::size_t>(target));
        const double scale = double(source) / target;
        for (int i = 0; i < target; ++i) {
            double s = (i + 0.5) * scale - 0.5;
            s = std::clamp(s, 0.0, double(source - 1));
            const int i0 = int(s);
            // At the last source pixel both taps are that pixel, so nothing is read past the end.
            const int i1 = std::min(i0 + 1, source - 1);
            v[std::size_t(i)] = {i0, i1, unsigned((s - i0) * 128.0 + 0.5)};
        }
        return v;
    };
    // The tables cover the whole target, even for a small area. A patched area therefore reads the
    // same source pixels with the same weights as a full remake, and no seam shows.
    const std::vector<Tap> cols = taps(tw, sw), rows = taps(th, sh);
    imaging::ParallelRows(r.height(), r.width(), [&](int y0, int y1) {
        for (int y = r.top() + y0; y < r.top() + y1; ++y) {
            const Tap& ry = rows[std::size_t(y)];
            const std::uint32_t* s0 = layer.bitmap.row(ry.i0);
            const std::uint32_t* s1 = layer.bitmap.row(ry.i1);
            const std::uint8_t* a0 = hasAlpha ? layer.alpha.row(ry.i0) : nullptr;
            const std::uint8_t* a1 = hasAlpha ? layer.alpha.row(ry.i1) : nullptr;
            auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y - origin.y())) - origin.x();
            const unsigned wy1 = ry.f, wy0 = 128 - ry.f;
            for (int x = r.left(); x <= r.right(); ++x) {
                const Tap& cx = cols[std::size_t(x)];
                const unsigned wx1 = cx.f, wx0 = 128 - cx.f;
                // The four weights add up to 128 x 128 = 16384.
                const unsigned w[4] = {wx0 * wy0, wx1 * wy0, wx0 * wy1, wx1 * wy1};
                const std::uint32_t p[4] = {s0[cx.i0], s0[cx.i1], s1[cx.i0], s1[cx.i1]};
                // The AND of the four alphas is 255 only when each of them is 255, so one
                // comparison is enough.
                if (t == 255 && (!a0 || (a0[cx.i0] & a0[cx.i1] & a1[cx.i0] & a1[cx.i1]) == 255)) {
                    // All four opaque (most of a picture): the sums below
                    // with every alpha 255, which makes the result's 255.
                    std::uint32_t sr = 0, sg = 0, sb = 0;
                    for (int k = 0; k < 4; ++k) {
                        // Cut off exactly as wa >> 8 is in the general case below, so opaque
                        // pixels come out the same on both ways. Four equal weights of 4096 give
                        // 4080 each; with a channel of 200 the sum is 3264000, and opaque() turns
                        // that back into 200.
                        const unsigned wk = (w[k] * 255u) >> 8;
                        sr += ((p[k] >> 16) & 255u) * wk;
                        sg += ((p[k] >> 8) & 255u) * wk;
                        sb += (p[k] & 255u) * wk;
                    }
                    auto opaque = [](std::uint32_t sum) {
                        const unsigned v = unsigned((std::uint64_t(sum) * 256 + (255u << 13)) / (255u << 14));
                        return std::min(v, 255u);
                    };
                    dst[x] = 0xFF000000u | (opaque(sr) << 16) | (opaque(sg) << 8) | opaque(sb);
                    continue;
                }
                const unsigned al[4] = {EffectiveAlpha(a0 ? a0[cx.i0] : 255u, t),
                                        EffectiveAlpha(a0 ? a0[cx.i1] : 255u, t),
                                        EffectiveAlpha(a1 ? a1[cx.i0] : 255u, t),
                                        EffectiveAlpha(a1 ? a1[cx.i1] : 255u, t)};
                std::uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
                for (int k = 0; k < 4; ++k) {
                    // One opaque red pixel beside three of alpha 0, all with weight 4096: sa is
                    // 1044480, so the alpha is 64, and red also comes out as 64. The colours under
                    // alpha 0 add nothing.
                    const unsigned wa = w[k] * al[k]; // <= 16384 x 255
                    sa += wa;
                    sr += ((p[k] >> 16) & 255u) * (wa >> 8);
                    sg += ((p[k] >> 8) & 255u) * (wa >> 8);
                    sb += (p[k] & 255u) * (wa >> 8);
                }
                // sa / 16384 is the alpha; the colour sums are x 255 / 256 of
                // the premultiplied value x 16384 / 256.
                const unsigned a = (sa + 8192) >> 14;
                if (a == 0) {
                    dst[x] = 0;
                    continue;
                }
                auto channel = [a](std::uint32_t sum) {
                    const unsigned v = unsigned((std::uint64_t(sum) * 256 + (255u << 13)) / (255u << 14));
                    // A premultiplied colour may not exceed its alpha; the two are rounded
                    // separately, so the limit is enforced here.
                    return std::min(v, a);
                };
                dst[x] = (a << 24) | (channel(sr) << 16) | (channel(sg) << 8) | channel(sb);
            }
        }
    });
}

// The part (target pixels) of a premultiplied copy made smaller to tw x th.
QImage PremultipliedScaled(const imaging::Layer& layer, int tw, int th, const QRect& part)
{
    QImage out = PictureMemoryImage(part.size(), QImage::Format_ARGB32_Premultiplied);
    ScaleInto(layer, tw, th, out, part.topLeft(), part);
    return out;
}

// The target pixels of a tw x th copy of a sw x sh layer that read one of
// the layer pixels in area (bilinear taps reach one pixel either way).
QRect ScaledArea(const QRect& area, int sw, int sh, int tw, int th)
{
    if (sw <= 0 || sh <= 0)
        return QRect();
    const double fx = double(tw) / sw, fy = double(th) / sh;
    // Errs on the large side, since a target pixel left out would keep its old colour. For layer
    // columns 10 to 19 at half size the result is 3 to 12, while the columns that really read them
    // are 5 to 9.
    const int x0 = int(std::floor((area.left() - 1) * fx)) - 1;
    const int y0 = int(std::floor((area.top() - 1) * fy)) - 1;
    const int x1 = int(std::ceil((area.right() + 2) * fx)) + 1;
    const int y1 = int(std::ceil((area.bottom() + 2) * fy)) + 1;
    return QRect(QPoint(x0, y0), QPoint(x1, y1)).intersected(QRect(0, 0, tw, th));
}

} // namespace

LayerView::LayerView(QWidget* parent) : QWidget(parent), background_(218, 223, 232)
{
    // Qt does not clear the widget before painting, so paintEvent has to fill all of the exposed
    // area itself, which it does with background_.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, mouseMoved would come only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

LayerView::~LayerView() = default;

// ---------------------------------------------------------------- changes

void LayerView::layerChanged(int i)
{
    if (!stack_.valid(i))
        return;
    // Layers were added or removed since the copies were made, so the indexes no longer match and
    // all copies are started afresh.
    if (int(caches_.size()) != stack_.count()) {
        invalidate();
        return;
    }
    caches_[std::size_t(i)].dirty = true;
    layerMoved(i);
}

// For a change of pixels in part of a layer. The area is added to the copy's stale part, which the
// next paintLayer patches, and only the matching piece of the widget is repainted.
void LayerView::layerChangedIn(int i, const QRect& pixels)
{
    if (!stack_.valid(i))
        return;
    if (int(caches_.size()) != stack_.count()) {
        invalidate();
        return;
    }
    const imaging::Layer& l = stack_[i];
    const QRect area = pixels.intersected(QRect(0, 0, l.width(), l.height()));
    if (area.isEmpty())
        return;
    Cache& c = caches_[std::size_t(i)];
    // A dirty copy is remade as a whole, so there is no need to track parts of it.
    if (!c.dirty)
        c.stale = c.stale.united(area);
    // The part of the widget that shows those pixels.
    const QRect box = layerViewRect(i);
    if (box.isEmpty() || l.displayWidth <= 0 || l.displayHeight <= 0)
        return;
    const double fx = double(box.width()) / l.width(), fy = double(box.height()) / l.height();
    // Rounded outwards with two pixels to spare, because smooth scaling spreads a pixel into its
    // neighbours. A layer 100 wide shown 50 wide from x 20, changed in columns 10 to 19, repaints
    // 23 to 32.
    const QRect shown(QPoint(box.left() + int(std::floor(area.left() * fx)) - 2,
                             box.top() + int(std::floor(area.top() * fy)) - 2),
                      QPoint(box.left() + int(std::ceil((area.right() + 1) * fx)) + 2,
                             box.top() + int(std::ceil((area.bottom() + 1) * fy)) + 2));
    repaintArea(shown.intersected(box.adjusted(-1, -1, 1, 1)));
}

// For a change of place or shown size; the pixel copy is not marked dirty. Both the new rectangle
// and the one last painted are refreshed, otherwise the layer would leave a trail.
void LayerView::layerMoved(int i)
{
    if (!stack_.valid(i))
        return;
    QRect area = layerViewRect(i);
    if (std::size_t(i) < lastRects_.size())
        area = area.united(lastRects_[std::size_t(i)]);
    // A change of layer 0 changes the extent, and with it the centring.
    if (i == 0) {
        clampScroll();
        area = rect();
    }
    repaintArea(area.adjusted(-1, -1, 1, 1));
    if (i == 0)
        noteExtent();
}

void LayerView::invalidate()
{
    caches_.assign(std::size_t(stack_.count()), Cache());
    clampScroll();
    repaintView();
    noteExtent();
}

// Emits viewChanged(1) only when the picture's size differs from the one last reported. Under a
// lock it just makes a note, and the check runs again at unlock, so a size that changed and came
// back is not reported.
void LayerView::noteExtent()
{
    const QSize extent(pictureWidth(), pictureHeight());
    if (extent == extent_)
        return;
    if (lockCount_ > 0) {
        extentPending_ = true;
        return;
    }
    extent_ = extent;
    extentPending_ = false;
    emit viewChanged(1);
}

void LayerView::repaintView() { repaintArea(rect()); }

void LayerView::repaintArea(const QRect& area)
{
    // Frames touched by a picture change are taken away, not redrawn. Callers that want them to
    // stay, such as setBackground, use requestUpdate directly.
    dropFramesIn(area);
    requestUpdate(area);
}

void LayerView::requestUpdate(const QRect& area)
{
    if (area.isEmpty())
        return;
    if (lockCount_ > 0) {
        // Gathers one bounding rectangle for all requests made under the lock.
        pendingArea_ = pendingArea_.united(area);
        pendingUpdate_ = true;
        return;
    }
    update(area);
}

void LayerView::requestUpdateAll() { requestUpdate(rect()); }

void LayerView::setBackground(const QColor& c)
{
    background_ = c;
    requestUpdateAll();
}

// ---------------------------------------------------------------- zoom and scroll

int LayerView::pictureWidth() const
{
    return stack_.count() > 0 && !stack_[0].empty() ? std::max(0, stack_[0].displayWidth) : 0;
}

int LayerView::pictureHeight() const
{
    return stack_.count() > 0 && !stack_[0].empty() ? std::max(0, stack_[0].displayHeight) : 0;
}

double LayerView::centreOffsetX() const
{
    const int ext = ZoomedExtent(pictureWidth(), zoom_ / 100.0);
    // Whole pixels only: an extent of 400 in a widget 801 wide starts at 200. Once the picture
    // fills the widget this is 0 and scrolling takes over, so on each axis at most one of offset
    // and scroll is in use.
    return ext < width() ? (width() - ext) / 2 : 0;
}

double LayerView::centreOffsetY() const
{
    const int ext = ZoomedExtent(pictureHeight(), zoom_ / 100.0);
    return ext < height() ? (height() - ext) / 2 : 0;
}

// 1000 picture pixels at 150 % in a widget 800 wide can scroll by 1500 - 800 = 700.
int LayerView::maxScrollX() const { return std::max(0, ZoomedExtent(pictureWidth(), zoom_ / 100.0) - width()); }
int LayerView::maxScrollY() const { return std::max(0, ZoomedExtent(pictureHeight(), zoom_ / 100.0) - height()); }

int LayerView::visiblePictureWidth() const
{
    return std::min(width(), ZoomedExtent(pictureWidth(), zoom_ / 100.0));
}

int LayerView::visiblePictureHeight() const
{
    return std::min(height(), ZoomedExtent(pictureHeight(), zoom_ / 100.0));
}

void LayerView::clampScroll()
{
    scrollX_ = std::clamp(scrollX_, 0, maxScrollX());
    scrollY_ = std::clamp(scrollY_, 0, maxScrollY());
}

void LayerView::setZoom(double z)
{
    // The zoom is a divisor in the conversions, so zero, negative, infinite and NaN values are
    // refused.
    if (!std::isfinite(z) || z <= 0)
        return;
    z = std::min(z, kMaxZoom);
    if (z == zoom_)
        return;
    // Keep the picture point at the widget's centre in place.
    const double cx = (width() / 2.0 - centreOffsetX() + scrollX_) / (zoom_ / 100.0);
    const double cy = (height() / 2.0 - centreOffsetY() + scrollY_) / (zoom_ / 100.0);
    // centreOffsetX and centreOffsetY depend on zoom_: the centre point is taken with the old
    // value above, the scroll below with the new one. Picture 1000 wide, widget 400, scroll 300:
    // the centre is 500, and going from 100 to 200 % gives scroll 500 * 2 - 200 = 800.
    zoom_ = z;
    scrollX_ = ClampToInt(cx * (zoom_ / 100.0) + centreOffsetX() - width() / 2.0);
    scrollY_ = ClampToInt(cy * (zoom_ / 100.0) + centreOffsetY() - height() / 2.0);
    // Near the picture's edge this limit wins over keeping the centre in place.
    clampScroll();
    repaintView();
    emit viewChanged(1);
}

// The largest percentage at which the whole picture shows: 1000 x 500 in 800 x 600 gives 80.
// Returns 0 when picture or widget has no size, which fit takes as leaving the zoom alone.
double LayerView::fitZoom() const
{
    const int pw = pictureWidth(), ph = pictureHeight();
    if (pw <= 0 || ph <= 0 || width() <= 0 || height() <= 0)
        return 0;
    return 100.0 * std::min(double(width()) / pw, double(height()) / ph);
}

void LayerView::fit()
{
    const double z = fitZoom();
    if (z > 0)
        setZoom(z);
    setScroll(0, 0);
}

// Values out of range are brought to the nearest valid ones, and nothing is repainted or emitted
// when that leaves the scroll as it was.
void LayerView::setScroll(int x, int y)
{
    const int oldX = scrollX_, oldY = scrollY_;
    scrollX_ = x;
    scrollY_ = y;
    clampScroll();
    if (scrollX_ == oldX && scrollY_ == oldY)
        return;
    repaintView();
    emit viewChanged(0);
}

// ---------------------------------------------------------------- conversions

int LayerView::xScr2Bmp(int x) const
{
    // Not limited to the picture: points outside it give negative values or values past its size.
    // At 50 % with an offset of 100, widget x 103 gives pixel 6, and pixels 6 and 7 both go back
    // to 103.
    return FloorToInt((double(x) - centreOffsetX() + scrollX_) / (zoom_ / 100.0));
}

int LayerView::yScr2Bmp(int y) const
{
    return FloorToInt((double(y) - centreOffsetY() + scrollY_) / (zoom_ / 100.0));
}

int LayerView::xBmp2Scr(int x) const
{
    return ClampToInt(centreOffsetX() - scrollX_ + std::floor(double(x) * (zoom_ / 100.0)));
}

int LayerView::yBmp2Scr(int y) const
{
    return ClampToInt(centreOffsetY() - scrollY_ + std::floor(double(y) * (zoom_ / 100.0)));
}

QRect LayerView::layerViewRect(int i) const
{
    if (!stack_.valid(i))
        return QRect();
    const imaging::Layer& l = stack_[i];
    if (l.empty() || l.displayWidth <= 0 || l.displayHeight <= 0)
        return QRect();
    // Both edges are converted as positions, so layers that touch in the picture also touch on
    // screen. The shown size can thus vary by a pixel with the place: at 50 % a layer 3 wide takes
    // 1 pixel from x 0 but 2 from x 1.
    const int x0 = xBmp2Scr(l.posX), y0 = yBmp2Scr(l.posY);
    const int x1 = xBmp2Scr(ClampToInt(double(l.posX) + l.displayWidth));
    const int y1 = yBmp2Scr(ClampToInt(double(l.posY) + l.displayHeight));
    // QRect's corners are inclusive, hence the - 1. A layer shrunk to nothing gives an empty
    // rectangle.
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// ---------------------------------------------------------------- frames

QRect LayerView::frameBounds(const FrameState& f) const
{
    // The pen is centred on the rectangle's edge, so half its width lies outside; the 2 leaves
    // room for rounding.
    const int m = f.penWidth / 2 + 2;
    return f.rect.normalized().adjusted(-m, -m, m, m);
}

void LayerView::showFrame(Frame which, const QRect& viewRect, const QColor& colour, int penWidth)
{
    FrameState& f = frames_[int(which)];
    // The old place is requested before the rectangle is overwritten, or the old frame would stay
    // on screen.
    if (f.shown)
        requestUpdate(frameBounds(f));
    f.shown = true;
    f.rect = viewRect;
    f.colour = colour;
    f.penWidth = std::max(1, penWidth);
    requestUpdate(frameBounds(f));
}

void LayerView::clearFrame(Frame which)
{
    FrameState& f = frames_[int(which)];
    if (!f.shown)
        return;
    // Only the flag goes; frameRect and frameColour still return the last values.
    f.shown = false;
    requestUpdate(frameBounds(f));
}

bool LayerView::frameShown(Frame which) const { return frames_[int(which)].shown; }
QRect LayerView::frameRect(Frame which) const { return frames_[int(which)].rect; }
QColor LayerView::frameColour(Frame which) const { return frames_[int(which)].colour; }

void LayerView::dropFramesIn(const QRect& area)
{
    for (FrameState& f : frames_) {
        if (f.shown && frameBounds(f).intersects(area)) {
            f.shown = false;
            // Not repaintArea, which would come back into this method.
            requestUpdate(frameBounds(f));
        }
    }
}

// ---------------------------------------------------------------- paint lock

LayerView::PaintLock::PaintLock(LayerView* view) : view_(view)
{
    // Locks may be nested, and a null view is allowed. The view has to outlive its locks.
    if (view_)
        ++view_->lockCount_;
}

LayerView::PaintLock::~PaintLock()
{
    if (!view_ || --view_->lockCount_ > 0)
        return;
    if (view_->pendingUpdate_) {
        view_->pendingUpdate_ = false;
        const QRect area = view_->pendingArea_;
        view_->pendingArea_ = QRect();
        view_->update(area);
    }
    // Runs only after the count has reached 0, since noteExtent would otherwise just postpone the
    // signal again.
    if (view_->extentPending_)
        view_->noteExtent();
}

// ---------------------------------------------------------------- painting

void LayerView::paintLayer(QPainter& p, int i, const QRect& target, const QRect& onScreen)
{
    Cache& c = caches_[std::size_t(i)];
    const imaging::Layer& l = stack_[i];
    const int bw = l.bitmap.width(), bh = l.bitmap.height();
    const QSize full(bw, bh);
    // The cache holds only what the widget shows of the layer. Made smaller,
    // the layer is kept at the size it is shown; at full size or enlarged its
    // own pixels are kept and scaled while painting.
    const bool smaller = target.width() <= bw && target.height() <= bh && target.size() != full;
    // Needs both directions no larger than the bitmap. A layer squeezed one way and stretched the
    // other takes the path below.
    if (smaller) {
        const int tw = target.width(), th = target.height();
        // The shown part counted from the layer's own top left. It covers all that the widget
        // shows, not just the exposed piece, so small repaints find the copy complete.
        const QRect need = onScreen.translated(-target.topLeft());
        if (c.dirty || !c.scaled || c.made != target.size() || !c.part.contains(need)) {
            c.image = QImage(); // the old copy goes before the new one comes
            c.image = PremultipliedScaled(l, tw, th, need);
            c.scaled = true;
            c.made = target.size();
            c.part = need;
            c.dirty = false;
        } else if (!c.stale.isEmpty()) {
            // The copy still fits, so only the target pixels that read changed layer pixels are
            // computed again.
            ScaleInto(l, tw, th, c.image, c.part.topLeft(), ScaledArea(c.stale, bw, bh, tw, th));
        }
        c.stale = QRect();
        if (!c.image.isNull())
            p.drawImage(target.topLeft() + c.part.topLeft(), c.image);
        return;
    }
    // Layer pixels under the shown part, with one more on each side for the
    // smooth scaling.
    const double sx = double(target.width()) / bw, sy = double(target.height()) / bh;
    // A layer 100 wide shown 400 wide from x -40, with 0 to 199 on screen: 40 / 4 - 1 = 9 and 240
    // / 4 + 1 = 61, so columns 9 to 60 are kept.
    const int x0 = std::clamp(int(std::floor((onScreen.left() - target.left()) / sx)) - 1, 0, bw);
    const int y0 = std::clamp(int(std::floor((onScreen.top() - target.top()) / sy)) - 1, 0, bh);
    const int x1 = std::clamp(int(std::ceil((onScreen.right() + 1 - target.left()) / sx)) + 1, 0, bw);
    const int y1 = std::clamp(int(std::ceil((onScreen.bottom() + 1 - target.top()) / sy)) + 1, 0, bh);
    const QRect need(x0, y0, x1 - x0, y1 - y0);
    if (need.isEmpty())
        return;
    // Both paths share one copy, so one left by the smaller path is of no use here and is remade.
    if (c.dirty || c.scaled || c.made != full || !c.part.contains(need)) {
        c.image = QImage();
        c.image = Premultiplied(l, need);
        c.scaled = false;
        c.made = full;
        c.part = need;
        c.dirty = false;
    } else if (!c.stale.isEmpty()) {
        PremultiplyInto(l, c.image, c.part.topLeft(), c.stale);
    }
    c.stale = QRect();
    if (c.image.isNull())
        return;
    if (target.size() == full) {
        p.drawImage(target.topLeft() + c.part.topLeft(), c.image);
        return;
    }
    // Kept in fractions: rounding this rectangle would shift the enlarged pixels according to
    // which part happens to be kept.
    const QRectF to(target.left() + c.part.left() * sx, target.top() + c.part.top() * sy, c.part.width() * sx,
                    c.part.height() * sy);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(to, c.image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void LayerView::paintEvent(QPaintEvent* event)
{
    // The stack may have changed without a call to invalidate; paintLayer indexes caches_ by layer
    // and needs one entry for each.
    if (int(caches_.size()) != stack_.count())
        caches_.assign(std::size_t(stack_.count()), Cache());
    lastRects_.resize(std::size_t(stack_.count()));

    QPainter p(this);
    p.setClipRegion(event->region());
    p.fillRect(event->rect(), background_);
    const QRect exposed = event->rect();
    for (int i = 0; i < stack_.count(); ++i) {
        const imaging::Layer& l = stack_[i];
        const QRect target = layerViewRect(i);
        // Noted for hidden layers too; layerMoved uses it to find where the layer was.
        lastRects_[std::size_t(i)] = target;
        const QRect onScreen = target.intersected(rect());
        if (!l.visible || onScreen.isEmpty()) {
            // Frees the memory of layers scrolled out of view. A layer that is merely hidden keeps
            // its copy when keepHiddenCopies_ is set, so showing it again need not build a new
            // one.
            if (onScreen.isEmpty() || !keepHiddenCopies_)
                caches_[std::size_t(i)] = Cache(); // nothing of it shows: keep no copy
            continue;
        }
        // A layer outside the exposed area is not drawn, but keeps its copy and its stale mark for
        // later.
        if (onScreen.intersects(exposed))
            paintLayer(p, i, target, onScreen);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const FrameState& f : frames_) {
        if (!f.shown)
            continue;
        QPen pen(f.colour, f.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(f.rect.normalized());
    }
}

QImage LayerView::grabPicture()
{
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Goes through paintEvent, so the result has the background and any shown frames, at the
    // widget's size and not the picture's.
    render(&out);
    return out;
}

std::size_t LayerView::cachedBytes() const
{
    std::size_t n = 0;
    for (const Cache& c : caches_)
        n += std::size_t(c.image.sizeInBytes());
    return n;
}

void LayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    clampScroll();
    // A new size moves the centring, so everything is repainted and all frames that show in the
    // widget go.
    repaintView();
    emit viewChanged(0);
}

// ---------------------------------------------------------------- pointer

int LayerView::topLayerAt(QPoint pos) const
{
    // From the top down, by rectangle only: a transparent spot still counts as a hit. Locked
    // layers are found as well, so a locked one on top keeps the layer below it from being
    // dragged.
    for (int i = stack_.count() - 1; i >= 0; --i) {
        if (stack_[i].visible && layerViewRect(i).contains(pos))
            return i;
    }
    return -1;
}

void LayerView::setMoveLayers(bool on)
{
    moveLayers_ = on;
    // Ends a drag under way; the layer stays where it is and layerMovedByPointer is not emitted.
    if (!on)
        movingLayer_ = -1;
}

void LayerView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Emitted before the layer is looked up, so the drag starts from whatever state the receivers
    // leave.
    emit mousePressed(event->button(), event->buttons(), event->modifiers(), pos);
    if (moveLayers_ && event->button() == Qt::LeftButton) {
        const int i = topLayerAt(pos);
        if (i >= 0 && !stack_[i].locked) {
            movingLayer_ = i;
            movedSincePress_ = false;
            pressPos_ = pos;
            pressLayerX_ = stack_[i].posX;
            pressLayerY_ = stack_[i].posY;
            stack_.setCurrent(i);
        }
    }
}

void LayerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The stack can shrink during a drag, so the index is checked on each move.
    if (movingLayer_ >= 0 && stack_.valid(movingLayer_) && (event->buttons() & Qt::LeftButton)) {
        const double z = zoom_ / 100.0;
        imaging::Layer& l = stack_[movingLayer_];
        // Measured from the press and not from the last move, so rounding does not add up over a
        // long drag. At 200 %, 3 widget pixels to the right move the layer by 1, and 3 to the left
        // by 2.
        const int nx = ClampToInt(pressLayerX_ + std::floor((pos.x() - pressPos_.x()) / z));
        const int ny = ClampToInt(pressLayerY_ + std::floor((pos.y() - pressPos_.y()) / z));
        if (nx != l.posX || ny != l.posY) {
            l.posX = nx;
            l.posY = ny;
            movedSincePress_ = true;
            layerMoved(movingLayer_);
        }
    }
    emit mouseMoved(event->buttons(), event->modifiers(), pos);
}

void LayerView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && movingLayer_ >= 0) {
        const int moved = movingLayer_;
        const bool didMove = movedSincePress_;
        // The drag is over before the signal goes out, so receivers do not find one still running.
        // A click without a move emits no layerMovedByPointer.
        movingLayer_ = -1;
        movedSincePress_ = false;
        if (didMove)
            emit layerMovedByPointer(moved);
    }
    emit mouseReleased(event->button(), event->buttons(), event->modifiers(), pos);
}

// Qt sends this in place of the second press, and the base method is not called, so a double click
// gives one mousePressed and its second press starts no drag.
void LayerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked(event->position().toPoint());
}

void LayerView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void LayerView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Wheel events with no vertical part are left to the parent widget.
    if (delta == 0) {
        event->ignore();
        return;
    }
    const bool in = delta > 0;
    double z = in ? zoom_ * kWheelStep : zoom_ / kWheelStep;
    if (zoomRequest)
        zoomRequest(z, in);
    // Keep the picture point under the pointer in place.
    const QPoint pos = event->position().toPoint();
    // Taken before setZoom, which keeps the widget's centre in place and not the pointer.
    const double px = (pos.x() - centreOffsetX() + scrollX_) / (zoom_ / 100.0);
    const double py = (pos.y() - centreOffsetY() + scrollY_) / (zoom_ / 100.0);
    const double before = zoom_;
    setZoom(z);
    // With the zoom unchanged the scroll is left alone. Otherwise, with scroll 500 and the pointer
    // at 100 on a wide picture, the point is 600; going from 100 to 108 % gives scroll 648 - 100 =
    // 548.
    if (zoom_ != before)
        setScroll(ClampToInt(px * zoom_ / 100.0 + centreOffsetX() - pos.x()),
                  ClampToInt(py * zoom_ / 100.0 + centreOffsetY() - pos.y()));
    event->accept();
}
