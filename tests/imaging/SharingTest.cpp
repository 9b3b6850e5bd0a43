// Pixels shared between copies: a copy costs no pixel memory, reading never
// copies, and a write through one holder is never seen by another, also when
// the holders live on different threads.
#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"
#include "imaging/Planes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace imaging;

namespace {

// A layer whose every pixel and alpha value differs from its neighbours'.
Layer Pattern(int w, int h, std::uint32_t seed)
{
    Layer l;
    l.reset(w, h);
    std::uint32_t s = seed * 2654435761u + 7;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* c = l.bitmap.row(y);
        std::uint8_t* a = l.alpha.row(y);
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            c[x] = 0xFF000000u | (s >> 8);
            a[x] = std::uint8_t(s >> 24);
        }
    }
    return l;
}

// The bytes a layer shows, copied out without the layer's help.
struct Snapshot {
    int w = 0, h = 0;
    std::vector<std::uint8_t> colour, alpha;
};

Snapshot Take(const Layer& l)
{
    Snapshot s{l.width(), l.height(), {}, {}};
    s.colour.assign(l.bitmap.bytes(), l.bitmap.bytes() + l.bitmap.byteCount());
    s.alpha.assign(l.alpha.bytes(), l.alpha.bytes() + l.alpha.byteCount());
    return s;
}

bool Same(const Snapshot& a, const Snapshot& b)
{
    return a.w == b.w && a.h == b.h && a.colour == b.colour && a.alpha == b.alpha;
}

// Every way of writing a picture in place: applied to a copy, it must leave
// the original alone and give the copy what it gives an unshared picture.
const std::vector<std::pair<const char*, std::function<void(Layer&)>>>& Writers()
{
    static const std::vector<std::pair<const char*, std::function<void(Layer&)>>> ops = {
        {"colour row", [](Layer& l) { l.bitmap.row(3)[2] ^= 0x00FFFFFFu; }},
        {"alpha row", [](Layer& l) { l.alpha.row(5)[1] ^= 0xFF; }},
        {"colour bytes", [](Layer& l) { l.bitmap.bytes()[0] ^= 1; }},
        {"alpha bytes", [](Layer& l) { l.alpha.bytes()[7] ^= 1; }},
        {"colour fill", [](Layer& l) { l.bitmap.fill(MakePixel(1, 2, 3)); }},
        {"alpha fill", [](Layer& l) { l.alpha.fill(9); }},
        {"reset to the same size", [](Layer& l) { l.reset(l.width(), l.height(), MakePixel(4, 5, 6), 7); }},
        {"reset to another size", [](Layer& l) { l.reset(3, 3); }},
        {"hsl and contrast", [](Layer& l) { HSLShiftContrast(l, 40, 20, -10, 30); }},
        {"hsv", [](Layer& l) { HSVShift(l, 90, 10, 10); }},
        {"contrast of the bitmap", [](Layer& l) { Contrast(l.bitmap, -40); }},
        {"grey", [](Layer& l) { Grey(l.bitmap); }},
        {"negative", [](Layer& l) { Negative(l.bitmap); Negative(l.alpha); }},
        {"flip", [](Layer& l) { FlipHorizontal(l); FlipVertical(l); }},
        {"crop", [](Layer& l) { Crop(l, Rect{2, 3, 20, 30}); }},
        {"rotate", [](Layer& l) { Rotate(l, 33); }},
        {"resample", [](Layer& l) { Resample(l, 17, 71, Filter::FastLinear); }},
        {"blur", [](Layer& l) { GaussianBlur(l.alpha, 3.0); }},
        {"plane and", [](Layer& l) { PlaneRop(l.alpha, 1, 1, Plane(10, 10, 0x0F), RasterOp::And); }},
        {"plane rop onto itself", [](Layer& l) { PlaneRop(l.alpha, 2, 2, 20, 20, l.alpha, 0, 0, RasterOp::Copy); }},
        {"fill rect", [](Layer& l) { FillRect(l.alpha, 4, 4, 8, 8, 0); }},
        {"ellipse", [](Layer& l) { FillEllipse(l.alpha, 2, 2, 30, 20, 128); }},
        {"draw a layer onto it", [](Layer& l) { DrawLayer(l, Pattern(9, 9, 99), 5, 5); }},
        {"assign another picture", [](Layer& l) { l.assignPicture(Pattern(8, 8, 5)); }},
    };
    return ops;
}

} // namespace

TEST(Sharing, ACopyHoldsNoPixelsOfItsOwnAndReadingKeepsItSo)
{
    const Layer original = Pattern(64, 48, 1);
    Layer copy = original;
    EXPECT_TRUE(copy.bitmap.sharesPixelsWith(original.bitmap));
    EXPECT_TRUE(copy.alpha.sharesPixelsWith(original.alpha));

    // Const access and comparisons leave the pixels shared.
    const Layer& reader = copy;
    std::uint32_t sum = 0;
    for (int y = 0; y < reader.height(); ++y)
        sum += reader.bitmap.row(y)[y] + reader.alpha.row(y)[y];
    EXPECT_NE(sum, 0u);
    EXPECT_EQ(copy.bitmap, original.bitmap);
    Layer merged;
    DrawLayer(merged, copy, 0, 0);
    (void)Resampled(copy, 10, 10, Filter::Lanczos3);
    Crop(copy, Rect{0, 0, 63, 47}); // the whole picture: nothing to do
    EXPECT_TRUE(copy.bitmap.sharesPixelsWith(original.bitmap));
    EXPECT_TRUE(copy.alpha.sharesPixelsWith(original.alpha));

    // A stack copy and a layer copied between stacks share too.
    LayerStack a;
    a[0] = original;
    a.append(original);
    LayerStack b = a;
    b.copyFrom(a, 1, 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(b[i].bitmap.sharesPixelsWith(original.bitmap)) << i;

    // The first write gives the writer its own pixels; the original keeps its.
    copy.bitmap.row(0)[0] = 0;
    EXPECT_FALSE(copy.bitmap.sharesPixelsWith(original.bitmap));
    EXPECT_TRUE(copy.alpha.sharesPixelsWith(original.alpha));
    EXPECT_NE(original.bitmap.row(0)[0], 0u);
}

TEST(Sharing, CopyThenWriteLeavesEveryOtherHolderAlone)
{
    for (const auto& [name, write] : Writers()) {
        const Layer original = Pattern(40, 36, 2);
        const Snapshot before = Take(original);
        Layer unshared = Pattern(40, 36, 2);
        write(unshared);

        // Written through the copy...
        Layer copy = original;
        write(copy);
        EXPECT_TRUE(Same(Take(original), before)) << name;
        EXPECT_TRUE(Same(Take(copy), Take(unshared))) << name;

        // ...and through the first holder while a copy looks on.
        Layer first = Pattern(40, 36, 2);
        const Layer onlooker = first;
        write(first);
        EXPECT_TRUE(Same(Take(onlooker), before)) << name;
        EXPECT_TRUE(Same(Take(first), Take(unshared))) << name;
    }
}

TEST(Sharing, HoldersOnManyThreadsWriteTheirOwnCopies)
{
    const Layer original = Pattern(300, 200, 3);
    const Snapshot before = Take(original);
    constexpr int kThreads = 8, kRounds = 20;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                Layer mine = original; // shared with every other thread's copy
                Layer second = mine;
                const std::uint32_t mark = 0xFF000000u | std::uint32_t(t * 1000 + round);
                // Half the threads write row by row, the others through the
                // operations that split rows across threads themselves.
                if (t % 2 == 0) {
                    for (int y = 0; y < mine.height(); ++y)
                        mine.bitmap.row(y)[y % mine.width()] = mark;
                } else {
                    HSLShiftContrast(mine, 30 + t, 0, 0, 20);
                    GaussianBlur(mine.alpha, 2.0);
                    mine.bitmap.row(0)[0] = mark;
                }
                if (mine.bitmap.row(0)[0] != mark || !Same(Take(second), before))
                    ++wrong[std::size_t(t)];
                // Let go of the copies in an order that differs by thread.
                if (t % 3 == 0)
                    mine = Layer();
                second = mine;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
    EXPECT_TRUE(Same(Take(original), before));
}

TEST(Sharing, ALastCopyLeftOnAnotherThreadStillHoldsThePixels)
{
    Layer original = Pattern(120, 90, 4);
    const Snapshot before = Take(original);
    Layer handedOver = original;
    original = Layer(); // the first holder lets go here...
    std::thread([&] {
        // ...and the copy, alone now, is written without copying.
        const std::uint8_t* shown = static_cast<const Layer&>(handedOver).bitmap.bytes();
        EXPECT_TRUE(Same(Take(handedOver), before));
        handedOver.bitmap.row(1)[1] = 0;
        EXPECT_EQ(static_cast<const Layer&>(handedOver).bitmap.bytes(), shown);
        handedOver = Layer();
    }).join();
}
