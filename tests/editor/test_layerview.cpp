// The layered view widget on its own: zoom, fit, conversions, painting from
// its cached layers, frames, moving layers and the paint lock.
#include "views/LayerView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

imaging::Layer Solid(int w, int h, std::uint32_t colour, std::uint8_t alpha = 255)
{
    imaging::Layer l;
    l.reset(w, h, colour, alpha);
    return l;
}

// A 300 x 200 view showing a 600 x 400 picture and a 50 x 40 layer at (100, 60).
struct View {
    // A new LayerView already has layer 0, which is why the constructor assigns that one and
    // appends only the second, layers()[1].
    LayerView view;
    View()
    {
        view.resize(300, 200);
        view.layers()[0] = Solid(600, 400, imaging::MakePixel(255, 0, 0));
        view.layers()[0].locked = true;
        imaging::Layer top = Solid(50, 40, imaging::MakePixel(0, 0, 255));
        top.posX = 100;
        top.posY = 60;
        view.layers().append(top);
        view.invalidate();
        view.setZoom(100);
        view.grabPicture(); // delivers the pending resize
    }
    // Paints the view afresh and reads the pixel where the given picture point is shown. The point
    // must lie inside the view at the current zoom and scroll, or there is no pixel to read. At 25
    // % the point (100, 60) is read at (100, 65): 25 and 15 plus the centring offsets 75 and 50.
    QRgb pixelAtPicture(int x, int y)
    {
        const QImage shot = view.grabPicture();
        return shot.pixel(view.xBmp2Scr(x), view.yBmp2Scr(y));
    }
};

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Qt names no causing button for a move. buttons is the state after the event, so callers pass
    // NoButton with a release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(LayerView, ZoomIgnoresValuesOfZeroOrLess)
{
    View v;
    QSignalSpy changes(&v.view, &LayerView::viewChanged);
    // NaN compares false with every number, so a plain check for z <= 0 would let it through, and
    // infinity is greater than zero.
    const double bad[] = {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double z : bad) {
        v.view.setZoom(z);
        EXPECT_DOUBLE_EQ(v.view.zoom(), 100);
    }
    EXPECT_EQ(changes.count(), 0);
    v.view.setZoom(2);
    EXPECT_DOUBLE_EQ(v.view.zoom(), 2);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 1);
}

TEST(LayerView, FitTakesLayerZero)
{
    View v;
    EXPECT_DOUBLE_EQ(v.view.fitZoom(), 50); // min(300 / 600, 200 / 400)
    v.view.layers()[0] = Solid(100, 400, 0xFF000000u);
    v.view.layerChanged(0);
    // min(300 / 100, 200 / 400) is 0.5: now the height decides.
    EXPECT_DOUBLE_EQ(v.view.fitZoom(), 50);
    v.view.layers()[0] = Solid(100, 50, 0xFF000000u);
    v.view.layerChanged(0);
    // min(300 / 100, 200 / 50) is 3, so fitting also enlarges beyond 100 %.
    EXPECT_DOUBLE_EQ(v.view.fitZoom(), 300);
    v.view.fit();
    EXPECT_DOUBLE_EQ(v.view.zoom(), 300);
    // An empty picture has nothing to fit.
    v.view.layers()[0] = imaging::Layer();
    v.view.layerChanged(0);
    EXPECT_DOUBLE_EQ(v.view.fitZoom(), 0);
    v.view.fit();
    // The zoom stays as it was, in line with setZoom() ignoring a zero.
    EXPECT_DOUBLE_EQ(v.view.zoom(), 300);
}

TEST(LayerView, ConversionsAtZoomScrollAndCentre)
{
    struct Case {
        double zoom;
        int scrollX, scrollY;
        QPoint picture, view;
    };
    // A view position is the picture position times the zoom, less the scroll, plus the centring
    // offset when the picture is smaller than the view. Third row: 60 * 2 - 100 = 20 and 7 * 2 =
    // 14. The points divide evenly, because at 25 % four picture columns share one view column and
    // only one of them can come back.
    const Case cases[] = {
        {100, 0, 0, {10, 20}, {10, 20}},
        {100, 50, 30, {60, 40}, {10, 10}},
        {200, 100, 0, {60, 7}, {20, 14}},
        {25, 0, 0, {8, 4}, {2 + 75, 1 + 50}}, // 150 x 100 picture centred in 300 x 200
        {50, 0, 0, {-10, -4}, {-5, -2}},       // floor below zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        View v;
        v.view.setZoom(c.zoom);
        // The scroll is set after the zoom, because its limits depend on the zoomed size.
        v.view.setScroll(c.scrollX, c.scrollY);
        EXPECT_EQ(v.view.xBmp2Scr(c.picture.x()), c.view.x());
        EXPECT_EQ(v.view.yBmp2Scr(c.picture.y()), c.view.y());
        EXPECT_EQ(v.view.xScr2Bmp(c.view.x()), c.picture.x());
        EXPECT_EQ(v.view.yScr2Bmp(c.view.y()), c.picture.y());
    }
}

TEST(LayerView, ScrollStaysInRange)
{
    View v;
    v.view.setScroll(-40, 10000);
    EXPECT_EQ(v.view.scrollX(), 0);
    EXPECT_EQ(v.view.scrollY(), 200); // 400 - 200
    v.view.setZoom(25);               // the picture now fits
    EXPECT_EQ(v.view.scrollX(), 0);
    // At 25 % the picture is 150 x 100, so the earlier vertical scroll of 200 has to go.
    EXPECT_EQ(v.view.scrollY(), 0);
}

TEST(LayerView, PaintsFromTheLayersAsLastReported)
{
    View v;
    EXPECT_EQ(v.pixelAtPicture(110, 70), qRgb(0, 0, 255));
    EXPECT_EQ(v.pixelAtPicture(10, 10), qRgb(255, 0, 0));
    // Half transparent green over red.
    imaging::Layer& top = v.view.layers()[1];
    top.bitmap.fill(imaging::MakePixel(0, 255, 0));
    top.alpha.fill(128);
    // The view paints from cached copies, so a change made directly to bitmap or alpha is reported
    // before the next shot.
    v.view.layerChanged(1);
    const QRgb mixed = v.pixelAtPicture(110, 70);
    // Alpha 128 gives green 255 * 128 / 255 = 128 and leaves red 255 * 127 / 255 = 127; the
    // tolerance allows for rounding.
    EXPECT_NEAR(qRed(mixed), 127, 2);
    EXPECT_NEAR(qGreen(mixed), 128, 2);
    EXPECT_EQ(qBlue(mixed), 0);
    // Whole-layer transparency 0 hides it; colour under alpha 0 is never shown.
    top.transparency = 0;
    v.view.layerChanged(1);
    EXPECT_EQ(v.pixelAtPicture(110, 70), qRgb(255, 0, 0));
    // A stretched layer covers its displayed size.
    top.transparency = 255;
    top.alpha.fill(255);
    top.displayWidth = 100;
    v.view.layerChanged(1);
    // The bitmap is still 50 wide and unstretched would end at x = 149. Displayed 100 wide it
    // covers 100 to 199, so 195 lies in the part that only the stretching fills.
    EXPECT_EQ(v.pixelAtPicture(195, 70), qRgb(0, 255, 0));
    EXPECT_EQ(v.view.layerViewRect(1), QRect(100, 60, 100, 40));
}

TEST(LayerView, SmallerZoomPaintsTheSameColours)
{
    for (double zoom : {50.0, 25.0, 12.5}) {
        SCOPED_TRACE(zoom);
        View v;
        v.view.setZoom(zoom);
        // Both points lie away from the layer's edges, where a reduced pixel may mix neighbouring
        // colours: at 12.5 % one view pixel stands for 8 x 8 picture pixels.
        EXPECT_EQ(v.pixelAtPicture(124, 78), qRgb(0, 0, 255));
        EXPECT_EQ(v.pixelAtPicture(300, 300), qRgb(255, 0, 0));
        // Colour under alpha 0 never bleeds into the shown picture.
        imaging::Layer& top = v.view.layers()[1];
        top.bitmap.fill(imaging::MakePixel(0, 255, 0));
        top.alpha.fill(0);
        v.view.layerChanged(1);
        EXPECT_EQ(v.pixelAtPicture(124, 78), qRgb(255, 0, 0));
        // The layer's corner, where hidden green would show if the filter averaged colours without
        // regard to alpha.
        EXPECT_EQ(v.pixelAtPicture(100, 60), qRgb(255, 0, 0));
    }
}

// The smaller copies the view paints are exactly those it has always painted
// (a picture of varied colours, opaque but for a band of soft alpha, a
// second layer at half transparency, shown at a zoom that is no simple
// fraction): a sum over the shown pixels that any change to the filter or
// its rounding moves.
TEST(LayerView, SmallerCopiesKeepTheirExactPixels)
{
    LayerView view;
    view.resize(300, 200);
    imaging::Layer picture;
    picture.reset(600, 400);
    // A fixed start value makes the same picture in every run, and the unsigned arithmetic below
    // wraps in a defined way.
    std::uint32_t seed = 12345;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Red reaches 255 at the last column, 599, and blue at the last row, 399, while green
            // is noise. Only rows 150 to 249 get varied alpha.
            picture.bitmap.row(y)[x] = imaging::MakePixel(x * 255 / 599, (seed >> 24) & 255, y * 255 / 399);
            if (y >= 150 && y < 250)
                picture.alpha.row(y)[x] = std::uint8_t((x * 7 + (seed >> 16)) & 255);
        }
    view.layers()[0] = picture;
    imaging::Layer half = picture;
    half.transparency = 128;
    half.posX = 40;
    view.layers().append(half);
    view.invalidate();
    view.setZoom(37.5);
    const QImage shot = view.grabPicture();
    // Multiplying by 31 makes the order count, so pixels that merely change places move the sum as
    // well. At 37.5 % the picture takes 225 x 150 of the view, and the area around it is summed
    // too.
    std::uint64_t sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            sum = sum * 31 + shot.pixel(x, y);
    // A deliberate change to the filter or its rounding needs a new value here.
    EXPECT_EQ(sum, 10951146405997181567u);
}

TEST(LayerView, KeepsOnlyWhatItShowsAtEveryZoomAndScroll)
{
    // Layer 0 in four quarters: red, green / blue, white; the top layer blue.
    View v;
    imaging::Layer& picture = v.view.layers()[0];
    // The index is (y >= 200) * 2 + (x >= 300), so the point (400, 250) takes entry 3, white. want
    // must keep the same order.
    const std::uint32_t quarter[4] = {imaging::MakePixel(255, 0, 0), imaging::MakePixel(0, 255, 0),
                                      imaging::MakePixel(0, 0, 255), imaging::MakePixel(255, 255, 255)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            picture.bitmap.row(y)[x] = quarter[(y >= 200) * 2 + (x >= 300)];
    v.view.layerChanged(0);
    const QRgb want[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    // The widget is 300 x 200; two layers show at most, with a pixel or two
    // of margin each.
    const std::size_t most = 2 * std::size_t(304) * 204 * 4;
    // This comes to 496128 bytes, whereas a full copy of layer 0 at 400 % would take 2400 * 1600 *
    // 4 = 15360000.
    const struct {
        double zoom;
        int scrollX, scrollY;
    } cases[] = {{100, 0, 0}, {100, 250, 180}, {250, 600, 300}, {400, 1900, 1300}, {40, 0, 0}, {70, 90, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << "% at " << c.scrollX << ", " << c.scrollY);
        v.view.setZoom(c.zoom);
        v.view.setScroll(c.scrollX, c.scrollY);
        const QImage shot = v.view.grabPicture();
        EXPECT_LE(v.view.cachedBytes(), most);
        int checked = 0;
        for (int y = 5; y < 400; y += 20) {
            for (int x = 5; x < 600; x += 20) {
                const int sx = v.view.xBmp2Scr(x), sy = v.view.yBmp2Scr(y);
                // Near the borders between the quarters the filter may mix two colours, so those
                // points are left out.
                const bool nearEdge = std::abs(x - 300) < 5 || std::abs(y - 200) < 5;
                // The top layer's area, 100 to 149 by 60 to 99, widened by 5 for the same reason.
                const bool underTop = x >= 95 && x < 155 && y >= 55 && y < 105;
                if (nearEdge || underTop || !QRect(2, 2, 296, 196).contains(sx, sy))
                    continue;
                EXPECT_EQ(shot.pixel(sx, sy), want[(y >= 200) * 2 + (x >= 300)]) << x << ", " << y;
                ++checked;
            }
        }
        // Catches a case in which every sample was skipped and nothing was compared.
        EXPECT_GT(checked, 0);
    }
    // A layer that leaves the widget keeps no copy.
    v.view.setZoom(100);
    v.view.setScroll(0, 0);
    // This shot fills the cache for the new zoom and scroll before its size is read.
    v.view.grabPicture();
    const std::size_t both = v.view.cachedBytes();
    v.view.layers()[1].posX = 5000;
    v.view.layerMoved(1);
    EXPECT_EQ(v.pixelAtPicture(110, 70), want[0]);
    // At 100 % the copy that went was 50 x 40 pixels of 4 bytes, 8000 in all.
    EXPECT_EQ(v.view.cachedBytes(), both - std::size_t(50) * 40 * 4);
}

TEST(LayerView, FramesGoWhenTheirAreaIsRepainted)
{
    View v;
    v.view.showFrame(LayerView::Frame::Hover, QRect(100, 60, 50, 40), Qt::green);
    v.view.showFrame(LayerView::Frame::Flash, QRect(0, 0, 300, 200), Qt::yellow);
    EXPECT_EQ(v.view.grabPicture().pixel(100, 80), QColor(Qt::green).rgb());
    // The area lies inside the flash rectangle but not on its outline, so touching the rectangle
    // is enough to remove a frame. The hover rectangle ends at x = 149 and is not touched.
    v.view.repaintArea(QRect(250, 150, 10, 10)); // touches the flash frame only
    EXPECT_TRUE(v.view.frameShown(LayerView::Frame::Hover));
    EXPECT_FALSE(v.view.frameShown(LayerView::Frame::Flash));
    v.view.layerChanged(1); // a content change under the hover frame
    EXPECT_FALSE(v.view.frameShown(LayerView::Frame::Hover));
}

TEST(LayerView, MovesUnlockedLayersOnly)
{
    View v;
    v.view.setMoveLayers(true);
    QSignalSpy moved(&v.view, &LayerView::layerMovedByPointer);
    Mouse(&v.view, QEvent::MouseButtonPress, {110, 70}, Qt::LeftButton);
    Mouse(&v.view, QEvent::MouseMove, {120, 75}, Qt::LeftButton);
    Mouse(&v.view, QEvent::MouseMove, {130, 90}, Qt::LeftButton);
    Mouse(&v.view, QEvent::MouseButtonRelease, {130, 90}, Qt::NoButton);
    // The whole way from the press counts: (130, 90) less (110, 70) is (20, 20), which takes the
    // layer from (100, 60) to (120, 80).
    EXPECT_EQ(v.view.layers()[1].posX, 120);
    EXPECT_EQ(v.view.layers()[1].posY, 80);
    // One report for the whole drag, though the pointer moved twice.
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 1);

    // At 50 % a pointer move of 10 view pixels is 20 picture pixels.
    v.view.setZoom(50);
    QPoint at(v.view.xBmp2Scr(130), v.view.yBmp2Scr(90));
    Mouse(&v.view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(&v.view, QEvent::MouseMove, at + QPoint(10, 0), Qt::LeftButton);
    Mouse(&v.view, QEvent::MouseButtonRelease, at + QPoint(10, 0), Qt::NoButton);
    EXPECT_EQ(v.view.layers()[1].posX, 140);

    // Locked: nothing moves, nothing is reported.
    v.view.layers()[1].locked = true;
    // The layer now starts at x = 140, so the press has to move along with it; a press beside the
    // layer would prove nothing about the lock.
    at = QPoint(v.view.xBmp2Scr(150), v.view.yBmp2Scr(90));
    Mouse(&v.view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(&v.view, QEvent::MouseMove, at + QPoint(30, 30), Qt::LeftButton);
    Mouse(&v.view, QEvent::MouseButtonRelease, at + QPoint(30, 30), Qt::NoButton);
    EXPECT_EQ(v.view.layers()[1].posX, 140);
    EXPECT_EQ(moved.count(), 2);
}

TEST(LayerView, PaintLockHoldsRepaintsBack)
{
    View v;
    v.view.show();
    // Delivers the first paint before the counter is installed, so that it is not counted.
    QApplication::processEvents();
    int paints = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    v.view.installEventFilter(&counter);
    {
        // Locks nest: the end of the inner one must not lift the outer one's hold. If it did, the
        // change reported inside would be painted by processEvents() below.
        LayerView::PaintLock outer(&v.view);
        {
            LayerView::PaintLock inner(&v.view);
            v.view.layers()[1].bitmap.fill(0xFF00FF00u);
            v.view.layerChanged(1);
        }
        QApplication::processEvents();
        EXPECT_TRUE(v.view.paintLocked());
        EXPECT_EQ(paints, 0);
    }
    EXPECT_FALSE(v.view.paintLocked());
    QApplication::processEvents();
    // At least one and not exactly one, because the window system may ask for further paints.
    EXPECT_GE(paints, 1);
}
