// Text layers: colour conversion, the two drawing passes and their geometry,
// re-rendering from the record, and the record of a new text layer.

#include "editor/FontAliases.h"
#include "editor/TextRender.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    void add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

Box BoxWhere(const imaging::Layer& l, const std::function<bool(std::uint32_t, std::uint8_t)>& test)
{
    Box b;
    for (int y = 0; y < l.height(); ++y)
        for (int x = 0; x < l.width(); ++x)
            if (test(l.bitmap.row(y)[x], l.alpha.row(y)[x]))
                b.add(x, y);
    return b;
}

Box AlphaBox(const imaging::Layer& l)
{
    return BoxWhere(l, [](std::uint32_t, std::uint8_t a) { return a >= 128; });
}
// Mostly red / mostly blue pixels (the text and the shadow in these tests).
Box RedBox(const imaging::Layer& l)
{
    return BoxWhere(l, [](std::uint32_t p, std::uint8_t) {
        return imaging::PixelR(p) > 160 && imaging::PixelB(p) < 100 && imaging::PixelG(p) < 100;
    });
}
Box BlueBox(const imaging::Layer& l)
{
    return BoxWhere(l, [](std::uint32_t p, std::uint8_t) {
        return imaging::PixelB(p) > 160 && imaging::PixelR(p) < 100 && imaging::PixelG(p) < 100;
    });
}

constexpr std::int32_t kRed = 0x0000FF;  // Windows colour values
constexpr std::int32_t kBlue = 0xFF0000;

TextData Text(const char* text, int size, int alignment, bool shadow, int sx = 0, int sy = 0)
{
    TextData t = DefaultTextData();
    t.setText(QString::fromUtf8(text));
    t.Size = size;
    t.Style = 0;
    t.Alignment = alignment;
    t.Shadow = shadow;
    t.ShadowX = sx;
    t.ShadowY = sy;
    t.Color = kRed;
    t.ShadowColor = kBlue;
    return t;
}

imaging::Layer Rendered(int w, int h, const TextData& t)
{
    imaging::Layer l;
    l.reset(w, h, 0xFF000000u, 255);
    RenderTextLayer(l, t);
    return l;
}

TEST(TextRender, ColorToArgbSwapsRedAndBlueAndIgnoresTopByte)
{
    struct Case {
        int alpha;
        std::int32_t color;
        std::uint32_t argb;
    } cases[] = {
        {255, 0x0000FF, 0xFFFF0000u},
        {128, 0xFF0000, 0x800000FFu},
        {255, 0x7F00FF00, 0xFF00FF00u},
        {0, 0x123456, 0x00563412u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToArgb(c.alpha, c.color), c.argb) << std::hex << c.color;
    EXPECT_EQ(ColorToRecord(ColorFromRecord(0x123456)), 0x123456);
}

TEST(TextRender, FontNamesFallBackToMetricCompatibleFamilies)
{
    EXPECT_EQ(FontAlias("Arial"), "Liberation Sans");
    EXPECT_EQ(FontAlias("times new roman"), "Liberation Serif");
    EXPECT_EQ(FontAlias("Courier New"), "Liberation Mono");
    EXPECT_TRUE(FontAlias("Liberation Sans").isEmpty());
    EXPECT_FALSE(ResolveFontFamily("Arial").isEmpty());
    EXPECT_TRUE(ResolveFontFamily("No Such Family 123").isEmpty());
}

TEST(TextRender, DefaultTextIsDrawnCentredAtTheBottom)
{
    imaging::Layer l;
    l.reset(150, 75);
    RenderTextLayer(l, DefaultTextData());
    const Box a = AlphaBox(l);
    ASSERT_FALSE(a.empty()) << "the default Arial text must be visible";
    EXPECT_GT(a.top, 10);                           // wrapped onto two lines that sit at the bottom
    EXPECT_GE(a.bottom, 75 - 10);
    EXPECT_NEAR((a.left + a.right) / 2.0, 75.0, 4.0);
}

TEST(TextRender, HorizontalAlignment)
{
    const int w = 300, h = 60;
    struct Case {
        int alignment;
        const char* where;
    } cases[] = {{0, "left"}, {1, "centre"}, {2, "right"}, {7, "left"}, {-1, "left"}};
    for (const Case& c : cases) {
        const Box a = AlphaBox(Rendered(w, h, Text("Hello", 18, c.alignment, false)));
        ASSERT_FALSE(a.empty());
        const std::string where = c.where;
        if (where == "left")
            EXPECT_LE(a.left, 4) << c.alignment;
        else if (where == "right")
            EXPECT_GE(a.right, w - 5) << c.alignment;
        else
            EXPECT_NEAR((a.left + a.right) / 2.0, w / 2.0, 3.0) << c.alignment;
        EXPECT_GE(a.bottom, h - 10) << c.alignment;
    }
}

// Each paragraph reads in the direction of its first strong character, as the
// dialog's memo shows it: a text is drawn exactly like the left-to-right text
// that looks the same, at every alignment.
TEST(TextRender, ParagraphsReadInTheirOwnDirection)
{
    const struct Case {
        const char* name;
        const char* typed;
        const char* seen; // the same picture, written left to right
    } cases[] = {
        {"Hebrew, emoji, Latin", "שלום עולם 😀🎃 Hello", "Hello 🎃😀 שלום עולם"},
        {"a right-to-left second paragraph", "Hello world\nשלום 😀 Hi", "Hello world\nHi 😀 שלום"},
        {"a left-to-right second paragraph", "שלום Hi\nHello 😀 world", "Hi שלום\nHello 😀 world"},
    };
    for (const Case& c : cases) {
        for (int alignment : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << ", alignment " << alignment);
            const imaging::Layer typed = Rendered(400, 80, Text(c.typed, 14, alignment, true, 1, 1));
            const imaging::Layer seen = Rendered(400, 80, Text(c.seen, 14, alignment, true, 1, 1));
            int covered = 0, differing = 0;
            for (int y = 0; y < typed.height(); ++y) {
                for (int x = 0; x < typed.width(); ++x) {
                    const int a = typed.alpha.row(y)[x], b = seen.alpha.row(y)[x];
                    covered += a > 0;
                    differing += std::abs(a - b) > 64;
                }
            }
            EXPECT_GT(covered, 300);
            EXPECT_LE(differing, covered / 100);
        }
    }
}

TEST(TextRender, PointSizesAreAt96DotsPerInch)
{
    // A capital H is about 0.72 em high; 72 points at 96 dpi are 96 pixels.
    const Box a = AlphaBox(Rendered(300, 200, Text("H", 72, 0, false)));
    ASSERT_FALSE(a.empty());
    EXPECT_NEAR(a.bottom - a.top + 1, 0.72 * 96, 4.0);
}

TEST(TextRender, ShadowSitsInItsOwnLargerRectangle)
{
    // Left aligned: the shadow starts sx to the right; its rectangle is 2 sy
    // taller and starts sy lower, so its baseline is 3 sy below the text's.
    const imaging::Layer l = Rendered(300, 80, Text("Hello", 24, 0, true, 6, 2));
    const Box text = RedBox(l), shadow = BlueBox(l);
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(shadow.empty());
    EXPECT_NEAR(shadow.right - text.right, 6, 1);
    EXPECT_NEAR(shadow.bottom - text.bottom, 6, 1);
}

TEST(TextRender, RightAlignedShadowIsCutAtTheLayerEdge)
{
    const int w = 200;
    const imaging::Layer l = Rendered(w, 60, Text("Hello", 18, 2, true, 3, 3));
    const Box text = RedBox(l), shadow = BlueBox(l);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.right, w - 1 - 3);       // the text's rectangle ends 3 px short
    EXPECT_GE(text.right, w - 1 - 3 - 4);   // glyph side bearing
    EXPECT_EQ(shadow.right, w - 1);         // the shadow runs past the edge
}

TEST(TextRender, OffsetsShrinkTheTextRectangleEvenWithoutShadow)
{
    const Box plain = AlphaBox(Rendered(200, 60, Text("Hello", 18, 0, false, 0, 0)));
    const Box moved = AlphaBox(Rendered(200, 60, Text("Hello", 18, 0, false, 0, 8)));
    const imaging::Layer off = Rendered(200, 60, Text("Hello", 18, 0, false, 5, 5));
    EXPECT_EQ(plain.bottom - moved.bottom, 8);
    EXPECT_TRUE(BlueBox(off).empty());
}

TEST(TextRender, AlphaIsTheUnionOfTextAndShadow)
{
    const imaging::Layer l = Rendered(220, 60, Text("Shadow Wg", 20, 1, true, 3, 2));
    int covered = 0;
    for (int y = 0; y < l.height(); ++y) {
        for (int x = 0; x < l.width(); ++x) {
            const std::uint32_t p = l.bitmap.row(y)[x] | 0xFF000000u;
            const int a = l.alpha.row(y)[x];
            if (a == 0)
                EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;   // untouched is white
            if (p != 0xFFFFFFFFu) {
                EXPECT_GT(a, 0) << x << "," << y;             // drawn is not transparent
                ++covered;
            }
        }
    }
    EXPECT_GT(covered, 100);
}

TEST(TextRender, NothingDrawnWithoutAFontOrASize)
{
    TextData missing = Text("Hello", 18, 0, true, 1, 1);
    missing.setFontName("No Such Family 123");
    TextData zero = Text("Hello", 0, 0, true, 1, 1);
    TextData negative = Text("Hello", -4, 0, true, 1, 1);
    for (const TextData& t : {missing, zero, negative}) {
        const imaging::Layer l = Rendered(120, 40, t);
        EXPECT_TRUE(BoxWhere(l, [](std::uint32_t p, std::uint8_t a) { return a != 0 || (p & 0xFFFFFFu) != 0xFFFFFFu; })
                        .empty());
    }
}

TEST(TextRender, RerenderTakesTheRecordsSizeAndAngle)
{
    struct Case {
        int width, height, angle;
        int expectW, expectH;
    } cases[] = {
        {200, 80, 0, 200, 80},
        {0, 80, 0, 120, 80},      // a side of 0 keeps the layer's side
        {200, 80, 90, 80, 200},
        {200, 80, -180, 200, 80},
        {100000, 30, 0, kMaxLayerSide, 30},
    };
    for (const Case& c : cases) {
        PhotoData r = NewTextRecord(DefaultPhotoData(), 150);
        r.Width = c.width;
        r.Height = c.height;
        r.Angle = c.angle;
        imaging::Layer l;
        l.reset(120, 60);
        l.posX = 7;
        RerenderTextLayer(l, r);
        EXPECT_EQ(l.width(), c.expectW) << c.width << "x" << c.height << " " << c.angle;
        EXPECT_EQ(l.height(), c.expectH) << c.width << "x" << c.height << " " << c.angle;
        EXPECT_EQ(l.alpha.width(), c.expectW);
        EXPECT_EQ(l.posX, 7);
    }

    // The largest angle is drawn as the angle it comes to.
    PhotoData r = NewTextRecord(DefaultPhotoData(), 150);
    r.Width = 200;
    r.Height = 80;
    r.Angle = INT_MAX;
    imaging::Layer huge;
    huge.reset(1, 1);
    RerenderTextLayer(huge, r);
    r.Angle = 127;
    imaging::Layer turned;
    turned.reset(1, 1);
    RerenderTextLayer(turned, r);
    EXPECT_EQ(huge.bitmap, turned.bitmap);
    EXPECT_EQ(huge.alpha, turned.alpha);
}

// A new text layer takes the default box where its default text fits in it,
// and grows where it does not: the text is drawn whole at its size, never
// cut at an edge of its box nor broken inside a word.
TEST(TextRender, NewTextRecordHoldsItsDefaultTextWhole)
{
    struct Case {
        int box;
        bool grows; // true: too small for the default text, which the box then holds
    } cases[] = {{600, false}, {201, false}, {200, false}, {150, false},
                 {120, true},  {60, true},   {1, true},    {0, true}};
    // The ink of the widest word of the default text, drawn alone.
    int widestWord = 0;
    for (const QString& word : DefaultTextData().text().split(QLatin1Char(' '))) {
        TextData t = DefaultTextData();
        t.setText(word);
        const Box ink = AlphaBox(Rendered(1000, 100, t));
        ASSERT_FALSE(ink.empty());
        widestWord = std::max(widestWord, ink.right - ink.left + 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        PhotoData defaults = DefaultPhotoData();
        defaults.Angle = 30;
        const PhotoData r = NewTextRecord(defaults, c.box);
        EXPECT_TRUE(r.IsText);
        EXPECT_EQ(r.Angle, 0);
        EXPECT_EQ(r.TextInfo, DefaultTextData());
        EXPECT_DOUBLE_EQ(r.Aspect, double(r.Width) / r.Height);
        // A box that holds the text is kept (give or take the pixel a
        // glyph's edge may need); one that does not grows to hold it.
        if (c.grows) {
            EXPECT_GE(r.Width, std::max(c.box, 1));
            EXPECT_GT(r.Height, r.Width / 2);
        } else {
            EXPECT_NEAR(r.Width, c.box, 2);
            EXPECT_NEAR(r.Height, c.box / 2, 2);
        }

        imaging::Layer drawn;
        drawn.reset(1, 1);
        RerenderTextLayer(drawn, r);
        ASSERT_EQ(drawn.width(), r.Width);
        const Box ink = BoxWhere(drawn, [](std::uint32_t, std::uint8_t a) { return a != 0; });
        ASSERT_FALSE(ink.empty());
        EXPECT_GT(ink.left, 0);
        EXPECT_GT(ink.top, 0);
        EXPECT_LT(ink.right, r.Width - 1);
        EXPECT_LT(ink.bottom, r.Height - 1);

        // The same text with room above it to spare: the text sits at the
        // bottom, so whatever a box cuts at its top shows here.
        PhotoData taller = r;
        taller.Height += 100;
        imaging::Layer roomy;
        roomy.reset(1, 1);
        RerenderTextLayer(roomy, taller);
        int cut = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < roomy.width(); ++x)
                cut += roomy.alpha.row(y)[x] != 0;
        EXPECT_EQ(cut, 0) << "the text reaches above its box";
        EXPECT_GT(r.Width, widestWord) << "a word would be broken";
    }
}

} // namespace
