// Library thumbnail speed, on a folder of 100 camera-like 12-megapixel JPEGs
// (made once per run in a temporary folder):
//   Reader         the library's thumbnail reader over the whole folder, from
//                  start to the last thumb stored in the grid;
//   Vipsthumbnail  `vipsthumbnail --size 80` over the same 100 files, one
//                  process, thumbnails written to a scratch folder;
//   FirstScreenful a library panel showing the folder as a category: from
//                  choosing the category to the moment every thumbnail of the
//                  first screen (the 7 cells of a 654-pixel panel) is stored.
// Figures are medians of whole runs; the summary line compares the first two
// and checks the screenful against 150 ms.

#include "BenchMain.h"
#include "imaging/PictureIO.h"
#include "library/ImageFrameUnit.h"
#include "library/ImageReaderUnit.h"
#include "library/ThumbGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000, kCount = 100;
constexpr int kRuns = 5;

// Smooth light, hard-edged shapes, fine texture and noise, shifted per file.
imaging::Layer PhotoLike(int variant)
{
    imaging::Layer l;
    l.reset(kWidth, kHeight);
    std::uint32_t seed = 12345u + std::uint32_t(variant) * 7919u;
    const double phase = variant * 0.37;
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* row = l.bitmap.row(y);
        const double cy = std::cos(y * 0.0017 + phase), cy2 = std::cos(y * 0.07) * std::sin(y * 0.011);
        for (int x = 0; x < kWidth; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int noise = int(seed & 15) - 8;
            const double light = 70.0 * std::sin(x * 0.0021 + phase) * cy;
            const double texture = 18.0 * std::sin(x * 0.09) * std::sin(x * 0.013) * cy2;
            const bool shape = ((x / 370) + (y / 290) + variant) % 3 == 0;
            const int r = int(120 + light + texture) + noise + (shape ? 50 : 0);
            const int g = int(110 + light * 0.8 - texture) + noise;
            const int b = int(100 - light * 0.5 + texture) + noise - (shape ? 40 : 0);
            row[x] = imaging::MakePixel(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return l;
}

struct Folder {
    QTemporaryDir root;
    QString category; // root + "/Bench"
    QStringList files;
};

const Folder& Pictures()
{
    static const std::unique_ptr<Folder> folder = [] {
        auto f = std::make_unique<Folder>();
        f->category = f->root.path() + "/Bench";
        QDir().mkpath(f->category);
        for (int i = 0; i < kCount; ++i)
            f->files << f->category + QString("/photo%1.jpg").arg(i, 3, 10, QChar('0'));
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < kCount; i = next++)
                    imaging::SavePicture(f->files[i].toStdString(), PhotoLike(i));
            });
        for (auto& w : workers)
            w.join();
        return f;
    }();
    return *folder;
}

void RunEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_Reader(benchmark::State& state)
{
    const Folder& f = Pictures();
    for (auto _ : state) {
        ThumbGrid grid;
        grid.Model()->Fill(f.files, QImage());
        int delivered = 0;
        ImageReader reader;
        reader.SetNotifyWindow(&grid);
        QObject::connect(grid.Model(), &QAbstractItemModel::dataChanged, [&] { ++delivered; });
        reader.SetFileList(f.files);
        QElapsedTimer t;
        t.start();
        reader.start();
        while (delivered < kCount || !reader.isFinished())
            RunEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        for (int i = 0; i < kCount; ++i)
            if (!grid.Model()->index(i).data(ThumbModel::LoadedRole).toBool())
                state.SkipWithError("a thumbnail did not arrive");
    }
}

void BM_Vipsthumbnail(benchmark::State& state)
{
    const Folder& f = Pictures();
    const QString program = QStandardPaths::findExecutable("vipsthumbnail");
    if (program.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed (package libvips-tools)");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir out;
        QStringList args{"--size", "80", "-o", out.path() + "/%s.jpg"};
        args += f.files;
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(program, args);
        p.waitForFinished(-1);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (p.exitCode() != 0 || QDir(out.path()).entryList(QDir::Files).size() != kCount)
            state.SkipWithError("vipsthumbnail failed");
    }
}

void BM_FirstScreenful(benchmark::State& state)
{
    const Folder& f = Pictures();
    TImageFrame frame;
    frame.resize(202, 654);
    frame.OpenRoot(f.root.path());
    frame.SetTemplateMode(true);
    frame.show();
    RunEvents();
    ThumbGrid* grid = frame.ImageGroup;
    const int visible = (grid->ClientHeight() - ThumbGrid::kBorder) / ThumbGrid::kPitch + 1;
    state.counters["cells"] = visible;
    const int bench = frame.ComboBox1->findText("Bench", Qt::MatchStartsWith);
    for (auto _ : state) {
        frame.StopReader();
        QElapsedTimer t;
        t.start();
        frame.ComboBox1->setCurrentIndex(bench);
        emit frame.ComboBox1->activated(bench);
        auto shown = [&] {
            for (int i = 0; i < visible; ++i)
                if (!grid->Model()->index(i).data(ThumbModel::LoadedRole).toBool())
                    return false;
            return true;
        };
        while (!shown())
            RunEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    frame.StopReader();
}

BENCHMARK(BM_Reader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true);
BENCHMARK(BM_Vipsthumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstScreenful)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

// Keeps the medians and prints the comparison after the table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto reader = medians_.find("BM_Reader"), vips = medians_.find("BM_Vipsthumbnail"),
                   first = medians_.find("BM_FirstScreenful");
        if (reader != medians_.end() && vips != medians_.end())
            std::printf("100 thumbnails: reader %.0f ms, vipsthumbnail %.0f ms (goal: reader not slower: %s)\n",
                        reader->second, vips->second, reader->second <= vips->second ? "met" : "NOT met");
        if (first != medians_.end())
            std::printf("first screenful: %.1f ms (goal <= 150 ms: %s)\n", first->second,
                        first->second <= 150.0 ? "met" : "NOT met");
    }

private:
    std::map<std::string, double> medians_;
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
