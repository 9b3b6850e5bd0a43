// Template chooser speed on a category of 500 pictures (1600 x 1200 JPEGs,
// 25 different ones under 500 names, made once per run in a temporary folder):
//   FirstScreenful  from opening the template chooser dialog on that category
//                   to the moment every thumbnail of its first screen (the
//                   cells visible in its 569-pixel grid area) is stored.
//   ChooserOpen     the part of that without decoding (dialog built, filled
//                   with placeholders, shown);
//   OneThumb        one thumb as the reader makes it, on one thread.
// The figures are medians of whole runs; the summary line checks the first
// screenful against 150 ms.

#include "BenchMain.h"
#include "imaging/PictureIO.h"
#include "library/ImageFrameUnit.h"
#include "library/ImageReaderUnit.h"
#include "library/SelectTemplateFormUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1600, kHeight = 1200, kDistinct = 25, kCount = 500;

imaging::Layer PhotoLike(int variant)
{
    imaging::Layer l;
    l.reset(kWidth, kHeight);
    std::uint32_t seed = 777u + std::uint32_t(variant) * 7919u;
    const double phase = variant * 0.41;
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* row = l.bitmap.row(y);
        const double cy = std::cos(y * 0.004 + phase);
        for (int x = 0; x < kWidth; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int noise = int(seed & 15) - 8;
            const double light = 70.0 * std::sin(x * 0.005 + phase) * cy;
            const bool shape = ((x / 150) + (y / 120) + variant) % 3 == 0;
            const int r = int(120 + light) + noise + (shape ? 50 : 0);
            const int g = int(110 + light * 0.8) + noise;
            const int b = int(100 - light * 0.5) + noise - (shape ? 40 : 0);
            row[x] = imaging::MakePixel(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return l;
}

struct Library {
    QTemporaryDir root;
};

const Library& Pictures()
{
    static const std::unique_ptr<Library> lib = [] {
        auto l = std::make_unique<Library>();
        const QString category = l->root.path() + "/Bench";
        QDir().mkpath(category);
        std::vector<QString> distinct;
        for (int i = 0; i < kDistinct; ++i)
            distinct.push_back(category + QString("/distinct%1.jpg").arg(i, 2, 10, QChar('0')));
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < kDistinct; i = next++)
                    imaging::SavePicture(distinct[std::size_t(i)].toStdString(), PhotoLike(i));
            });
        for (auto& w : workers)
            w.join();
        for (int i = kDistinct; i < kCount; ++i)
            QFile::copy(distinct[std::size_t(i % kDistinct)], category + QString("/picture%1.jpg").arg(i, 3, 10, QChar('0')));
        return l;
    }();
    return *lib;
}

void RunEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Every cell that the grid shows has its thumb.
bool FirstScreenShown(ChooserGrid* grid, int* cells)
{
    const QRect view = grid->viewport()->rect();
    int shown = 0;
    for (int i = 0; i < grid->Count(); ++i) {
        const QModelIndex index = grid->Model()->index(i);
        const QRect r = grid->visualRect(index);
        if (!r.isValid() || !r.intersects(view))
            continue;
        if (!index.data(ThumbModel::LoadedRole).toBool())
            return false;
        ++shown;
    }
    *cells = shown;
    return shown > 0;
}

void BM_ChooserFirstScreenful(benchmark::State& state)
{
    const Library& lib = Pictures();
    TImageFrame templates;
    templates.OpenRoot(lib.root.path());
    templates.SetTemplateMode(true);
    templates.StopReader();
    int cells = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TSelectTemplatePreviewForm dialog(nullptr, 1, &templates, &templates);
        dialog.show();
        while (!FirstScreenShown(dialog.Chooser()->ImageGroup, &cells))
            RunEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (dialog.Chooser()->GetImageCount() != kCount)
            state.SkipWithError("the chooser does not list the 500 pictures");
        templates.StopReader();
    }
    state.counters["cells"] = cells;
}

// The part of it that is not decoding: the dialog built, filled with
// placeholders and shown.
void BM_ChooserOpen(benchmark::State& state)
{
    const Library& lib = Pictures();
    TImageFrame templates;
    templates.OpenRoot(lib.root.path());
    templates.SetTemplateMode(true);
    templates.StopReader();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TSelectTemplatePreviewForm dialog(nullptr, 1, &templates, &templates);
        templates.StopReader();
        dialog.show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

// One thumb of a library picture, as the reader makes it.
void BM_OneThumb(benchmark::State& state)
{
    const QString path = Pictures().root.path() + "/Bench/distinct00.jpg";
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageReader::MakeGridThumb(path));
}

BENCHMARK(BM_ChooserOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_OneThumb)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ChooserFirstScreenful)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" &&
                r.run_name.function_name == "BM_ChooserFirstScreenful")
                median_ = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (median_ >= 0)
            std::printf("chooser first screenful over 500 pictures: %.1f ms (goal <= 150 ms: %s)\n", median_,
                        median_ <= 150.0 ? "met" : "NOT met");
    }

private:
    double median_ = -1;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SummaryReporter reporter;
    return RunBenchmarks(argc, argv, &reporter);
}
