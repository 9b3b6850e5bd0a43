// Library thumbnail speed, on a folder of 100 camera-like 12-megapixel JPEGs
// (made once per run in a temporary folder):
//   Reader         the library's thumbnail reader over the whole folder, from
//                  start to the last thumb stored in the grid;
//   ReaderSideFiles the same pictures each with a side file as the crop
//                  editor writes it (a full-size mask, here with a soft-edged
//                  cut-out, and no stored thumb), so every thumb is built from
//                  picture, mask and record;
//   Vipsthumbnail  `vipsthumbnail --size 80` over the same 100 files, one
//                  process, thumbnails written to a scratch folder;
//   FirstScreenful a library panel showing the folder as a category: from
//                  choosing the category to the moment every thumbnail of the
//                  first screen (the 7 cells of a 654-pixel panel) is stored.
// Figures are medians of whole runs; peak_MB is the resident peak of a run.
// The summary compares both readers with vipsthumbnail, the side-file reader
// with the plain one in time and memory, and checks the screenful against
// 150 ms.

#include "BenchMain.h"
#include "BenchSupport.h"
#include "documents/FileGRVT.h"
#include "documents/PhotoData.h"
#include "imaging/PictureIO.h"
#include "library/ImageFrameUnit.h"
#include "library/ImageReaderUnit.h"
#include "library/ThumbGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

#include <unistd.h>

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

// The same pictures (hard links) in a second category, each with a side file
// as the crop editor writes it: the mask at the picture's size, the record
// naming the picture, no stored thumb. The mask has a soft-edged oval cut-out.
const QStringList& PicturesWithSideFiles()
{
    static const QStringList files = [] {
        const Folder& f = Pictures();
        const QString category = f.root.path() + "/Sided";
        QDir().mkpath(category);
        imaging::Plane mask(kWidth, kHeight, 255);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double d = std::hypot((x - kWidth * 0.5) / (kWidth * 0.3), (y - kHeight * 0.45) / (kHeight * 0.35));
                mask.row(y)[x] = std::uint8_t(std::clamp((d - 1.0) * 2000.0, 0.0, 255.0));
            }
        QStringList list;
        for (const QString& source : f.files) {
            const QString picture = category + "/" + QFileInfo(source).fileName();
            if (::link(QFile::encodeName(source).constData(), QFile::encodeName(picture).constData()) != 0)
                QFile::copy(source, picture);
            PhotoData record = DefaultPhotoData();
            record.CropRect = PixelBox{0, 0, kWidth - 1, kHeight - 1};
            record.IsText = false;
            record.setFileName(picture);
            TFileGRVT().WriteToFile(SideFilePath(picture), mask, record);
            list << picture;
        }
        return list;
    }();
    return files;
}

void RunEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The reader over files, from start to the last thumb stored in the grid.
void RunReader(benchmark::State& state, const QStringList& files)
{
    double peak = 0;
    for (auto _ : state) {
        ThumbGrid grid;
        grid.Model()->Fill(files, QImage());
        int delivered = 0;
        ImageReader reader;
        reader.SetNotifyWindow(&grid);
        QObject::connect(grid.Model(), &QAbstractItemModel::dataChanged, [&] { ++delivered; });
        reader.SetFileList(files);
        ResetResidentPeak();
        QElapsedTimer t;
        t.start();
        reader.start();
        while (delivered < int(files.size()) || !reader.isFinished())
            RunEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        peak = std::max(peak, ProcStatusMB("VmHWM:"));
        for (int i = 0; i < int(files.size()); ++i)
            if (!grid.Model()->index(i).data(ThumbModel::LoadedRole).toBool())
                state.SkipWithError("a thumbnail did not arrive");
    }
    state.counters["peak_MB"] = peak;
}

void BM_Reader(benchmark::State& state)
{
    RunReader(state, Pictures().files);
}

void BM_ReaderSideFiles(benchmark::State& state)
{
    RunReader(state, PicturesWithSideFiles());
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
BENCHMARK(BM_ReaderSideFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true);
BENCHMARK(BM_Vipsthumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstScreenful)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

// Keeps the medians and prints the comparison after the table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
                const auto peak = r.counters.find("peak_MB");
                if (peak != r.counters.end())
                    peaks_[r.run_name.function_name] = peak->second.value;
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto reader = medians_.find("BM_Reader"), vips = medians_.find("BM_Vipsthumbnail"),
                   first = medians_.find("BM_FirstScreenful");
        const auto sided = medians_.find("BM_ReaderSideFiles");
        if (reader != medians_.end() && vips != medians_.end())
            std::printf("100 thumbnails: reader %.0f ms, vipsthumbnail %.0f ms (goal: reader not slower: %s)\n",
                        reader->second, vips->second, reader->second <= vips->second ? "met" : "NOT met");
        if (sided != medians_.end() && vips != medians_.end())
            std::printf("100 thumbnails from side files: reader %.0f ms, vipsthumbnail %.0f ms (of the pictures alone)\n",
                        sided->second, vips->second);
        if (sided != medians_.end() && reader != medians_.end())
            std::printf("side files against plain pictures: %.2f x the time, resident peak %.0f MB against %.0f MB\n",
                        sided->second / reader->second, peaks_["BM_ReaderSideFiles"], peaks_["BM_Reader"]);
        if (first != medians_.end())
            std::printf("first screenful: %.1f ms (goal <= 150 ms: %s)\n", first->second,
                        first->second <= 150.0 ? "met" : "NOT met");
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> peaks_;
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
