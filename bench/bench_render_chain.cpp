// The render chain of an interactive handle drag: a 3000 x 3000 layer with
// alpha resampled (fast linear) to 1500 x 1500, rotated by 30 degrees, then
// shifted in hue, saturation and lightness and given contrast. Also the same
// resample + rotate done by QImage for comparison, on the same pixels.
//
// Run with --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
// and read the medians.

#include "BenchMain.h"
#include "imaging/Colour.h"
#include "imaging/Geometry.h"
#include "imaging/Image.h"
#include "imaging/Memory.h"
#include "imaging/Parallel.h"

#include <QImage>
#include <QThreadPool>
#include <QTransform>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int kSide = 3000;
constexpr int kHalf = 1500;
constexpr double kAngle = 30.0;

// Photo-like content: smooth colour ramps with some fine texture, and an
// alpha plane with a soft round cut-out, as a masked face layer has.
const imaging::Layer& SourceLayer()
{
    static const imaging::Layer layer = [] {
        imaging::Layer l;
        l.reset(kSide, kSide);
        std::uint32_t seed = 12345;
        for (int y = 0; y < kSide; ++y) {
            std::uint32_t* row = l.bitmap.row(y);
            std::uint8_t* a = l.alpha.row(y);
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                const int r = std::clamp(x * 255 / kSide + noise, 0, 255);
                const int g = std::clamp(y * 255 / kSide + noise, 0, 255);
                const int b = std::clamp(128 + int(100 * std::sin((x + y) * 0.002)) + noise, 0, 255);
                row[x] = imaging::MakePixel(r, g, b);
                const double d = std::hypot(x - kSide / 2.0, y - kSide / 2.0) / (kSide / 2.0);
                a[x] = std::uint8_t(std::clamp((1.0 - d) * 2000.0, 0.0, 255.0));
            }
        }
        return l;
    }();
    return layer;
}

const QImage& SourceImage()
{
    static const QImage image = [] {
        const imaging::Layer& l = SourceLayer();
        QImage img(kSide, kSide, QImage::Format_ARGB32);
        for (int y = 0; y < kSide; ++y) {
            auto* d = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
            for (int x = 0; x < kSide; ++x)
                d[x] = (l.bitmap.row(y)[x] & 0x00FFFFFFu) | (std::uint32_t(l.alpha.row(y)[x]) << 24);
        }
        return img;
    }();
    return image;
}

void BM_RenderChain(benchmark::State& state)
{
    imaging::SetMaxThreads(2);
    const imaging::Layer& src = SourceLayer();
    for (auto _ : state) {
        imaging::Layer l = imaging::Resampled(src, kHalf, kHalf, imaging::Filter::FastLinear);
        imaging::Rotate(l, kAngle);
        imaging::HSLShiftContrast(l, 20, 15, 10, 20); // as the layer rendering does
        benchmark::DoNotOptimize(l.bitmap.bytes());
    }
}
BENCHMARK(BM_RenderChain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResampleRotate(benchmark::State& state)
{
    imaging::SetMaxThreads(2);
    const imaging::Layer& src = SourceLayer();
    for (auto _ : state) {
        imaging::Layer l = imaging::Resampled(src, kHalf, kHalf, imaging::Filter::FastLinear);
        imaging::Rotate(l, kAngle);
        benchmark::DoNotOptimize(l.bitmap.bytes());
    }
}
BENCHMARK(BM_ResampleRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: threads Qt's global pool may use (0 = Qt's own default).
void BM_QtScaledTransformed(benchmark::State& state)
{
    const QImage& src = SourceImage();
    const int saved = QThreadPool::globalInstance()->maxThreadCount();
    if (state.range(0) > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    for (auto _ : state) {
        QImage scaled = src.scaled(kHalf, kHalf, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // QTransform turns clockwise on screen for positive angles.
        QImage turned = scaled.transformed(QTransform().rotate(-kAngle), Qt::SmoothTransformation);
        benchmark::DoNotOptimize(turned.constBits());
    }
    QThreadPool::globalInstance()->setMaxThreadCount(saved);
}
BENCHMARK(BM_QtScaledTransformed)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The steps one by one, to see where the time goes.
void BM_Step(benchmark::State& state)
{
    imaging::SetMaxThreads(2);
    const imaging::Layer& src = SourceLayer();
    imaging::Layer half = imaging::Resampled(src, kHalf, kHalf, imaging::Filter::FastLinear);
    imaging::Layer turned = half;
    imaging::Rotate(turned, kAngle);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: {
            imaging::Layer l = imaging::Resampled(src, kHalf, kHalf, imaging::Filter::FastLinear);
            benchmark::DoNotOptimize(l.bitmap.bytes());
            break;
        }
        case 1: {
            state.PauseTiming();
            imaging::Layer l = half;
            state.ResumeTiming();
            imaging::Rotate(l, kAngle);
            benchmark::DoNotOptimize(l.bitmap.bytes());
            break;
        }
        case 2:
            imaging::HSLShift(turned, 20, 15, 10);
            break;
        case 3:
            imaging::Contrast(turned, 20);
            break;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "resample" : state.range(0) == 1 ? "rotate" : state.range(0) == 2 ? "hsl" : "contrast");
}
BENCHMARK(BM_Step)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The program keeps freed picture memory for the next render (see
// imaging::KeepFreedPictureMemory); measure under the same setting.
int main(int argc, char** argv)
{
    imaging::KeepFreedPictureMemory();
    return RunBenchmarks(argc, argv);
}
