// Zoom buttons, fit, the external scroll bars and the wheel of the main window.
#include "EditorTestSupport.h"

#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Sends one wheel turn to the middle of w. The delta goes in as the vertical angle delta, where
// 120 is one notch of an ordinary mouse, and the pixel delta stays null. sendEvent runs the
// handler before it returns, so callers can check the zoom at once, and the event can live on the
// stack.
void Wheel(QWidget* w, int delta)
{
    const QPoint pos(w->width() / 2, w->height() / 2);
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(ZoomButtons, StepsAreAddedPercentagePoints)
{
    Editor e;
    e.LoadComposition(400, 300);
    TForm1& f = *e.form;
    struct Step {
        QToolButton* button;
        double zoom;
    };
    // Each row starts from the zoom the row before it left, so the order matters. Zoom In adds 10
    // points and Zoom Out takes 5: 130 - 5 = 125, where a factor would give another number.
    const Step steps[] = {{f.ZoomBigButton, 110}, {f.ZoomBigButton, 120}, {f.ZoomBigButton, 130},
                          {f.ZoomSmallButton, 125}, {f.ZoomSmallButton, 120}, {f.ZoomNormal, 100}};
    for (const Step& s : steps) {
        s.button->click();
        EXPECT_DOUBLE_EQ(e.view()->zoom(), s.zoom);
    }
    // Zoom Out never reaches 0: from 7 % to 2 %, then it stays.
    e.view()->setZoom(7);
    f.ZoomSmallButton->click();
    EXPECT_DOUBLE_EQ(e.view()->zoom(), 2);
    // Another 5 points off would give -3, so this click must leave the zoom alone.
    f.ZoomSmallButton->click();
    EXPECT_DOUBLE_EQ(e.view()->zoom(), 2);
}

TEST(ZoomButtons, FitAndNormalAreOffWhereTheyWouldChangeNothing)
{
    Editor e;
    e.LoadComposition(300, 200);
    TForm1& f = *e.form;
    EXPECT_FALSE(f.ZoomNormal->isEnabled()); // at 100 %
    EXPECT_TRUE(f.ZoomFit->isEnabled());
    f.ZoomFit->click();
    // The fit is taken on layer 0: a small template is enlarged beyond 100 %.
    const double fit = 100.0 * std::min(double(e.view()->width()) / 300, double(e.view()->height()) / 200);
    EXPECT_DOUBLE_EQ(e.view()->zoom(), fit);
    EXPECT_GT(e.view()->zoom(), 100);
    EXPECT_FALSE(f.ZoomFit->isEnabled());
    EXPECT_TRUE(f.ZoomNormal->isEnabled());
    // Ten points above the fit is neither the fit nor 100 %, so both buttons have something to do
    // again.
    f.ZoomBigButton->click();
    EXPECT_TRUE(f.ZoomFit->isEnabled());
    EXPECT_TRUE(f.ZoomNormal->isEnabled());
}

TEST(ZoomButtons, OffWithoutATemplate)
{
    Editor e;
    TForm1& f = *e.form;
    for (QToolButton* b : {f.ZoomBigButton, f.ZoomSmallButton, f.ZoomFit, f.ZoomNormal})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(f.ScrollBar1->isVisible());
    EXPECT_FALSE(f.ScrollBar2->isVisible());
}

TEST(ScrollBars, PageAndRangeRule)
{
    // V is the view's width; the template is as wide as the row says.
    struct Case {
        int widthMinusTwoViews; // template width - 2 V
        double zoom;
        bool shown;
        int pageInViews; // the page when shown, in view widths
    };
    // Page and range are in template pixels: the page is V * 100 / zoom, the range is the template
    // width. At 40 % the page is 2.5 V, more than the 2 V - 200 of the last row.
    const Case cases[] = {
        {0, 100, true, 1}, // page V, range 2 V
        {0, 50, false, 0}, // page 2 V = range
        {1, 50, false, 0}, // range = page + 1 is not enough
        {2, 50, true, 2},  // range = page + 2
        {-200, 40, false, 0},
    };
    for (const Case& c : cases) {
        Editor e;
        const int v = e.view()->width();
        const int width = 2 * v + c.widthMinusTwoViews;
        SCOPED_TRACE(testing::Message() << "width " << width << " zoom " << c.zoom);
        e.LoadComposition(width, 50);
        e.view()->setZoom(c.zoom);
        QApplication::processEvents();
        TForm1& f = *e.form;
        // The expected numbers are built on the V read before loading, so a view resized by the
        // load or by a bar appearing would void them.
        ASSERT_EQ(e.view()->width(), v);
        EXPECT_EQ(f.ScrollBar1->isVisible(), c.shown);
        EXPECT_FALSE(f.ScrollBar2->isVisible());
        if (c.shown) {
            EXPECT_EQ(f.ScrollBar1->pageStep(), c.pageInViews * v);
            // A scroll bar's maximum leaves out the page, so at the far end value plus page
            // reaches exactly the template's right edge.
            EXPECT_EQ(f.ScrollBar1->maximum() + f.ScrollBar1->pageStep(), width);
        }
    }
}

TEST(ScrollBars, MovingABarScrollsTheViewWithoutJumpingBack)
{
    Editor e;
    e.LoadComposition(1500, 1000);
    TForm1& f = *e.form;
    e.view()->setZoom(150);
    QApplication::processEvents();
    ASSERT_TRUE(f.ScrollBar1->isVisible());
    ASSERT_TRUE(f.ScrollBar2->isVisible());
    // Odd values give halves at 150 %: 499.5 and 151.5. Writing the truncated scroll back would
    // give 499 / 1.5 = 332.67, not 333, so the value checks below notice a bar that is
    // overwritten.
    f.ScrollBar1->setValue(333);
    f.ScrollBar2->setValue(101);
    QApplication::processEvents();
    EXPECT_EQ(e.view()->scrollX(), 499); // trunc(333 x 1.5)
    EXPECT_EQ(e.view()->scrollY(), 151);
    EXPECT_EQ(f.ScrollBar1->value(), 333);
    EXPECT_EQ(f.ScrollBar2->value(), 101);
    // A zoom writes the bars from the view again.
    f.ZoomNormal->click();
    // At 100 % a template pixel is a view pixel, so the two numbers must match without scaling.
    EXPECT_EQ(f.ScrollBar1->value(), e.view()->scrollX());
}

TEST(ScrollBars, HandlesFollowAScroll)
{
    Editor e;
    e.LoadComposition(1500, 1000, {QSize(100, 80)}, QPoint(200, 200));
    TForm1& f = *e.form;
    f.ScrollBar1->setValue(50);
    f.ScrollBar2->setValue(40);
    QApplication::processEvents();
    EXPECT_EQ(f.DotImage[1]->pos(), e.ViewPoint(200, 200));
}

TEST(Wheel, KeepsOneHundredPercentWhileEmpty)
{
    Editor e;
    Wheel(e.view(), 120);
    EXPECT_DOUBLE_EQ(e.view()->zoom(), 100);
    Wheel(e.view(), -120);
    EXPECT_DOUBLE_EQ(e.view()->zoom(), 100);
    EXPECT_FALSE(e.form->ScrollBar1->isVisible());

    // The same notch on the same view now zooms, which shows that the events above were ignored
    // for want of a template and not lost on the way.
    e.LoadComposition(400, 300);
    Wheel(e.view(), 120);
    EXPECT_GT(e.view()->zoom(), 100);
}
