// Project file speed: writing and reading a project of a 4000 x 3000 template
// (three layers of that size) with two 2000 x 1500 photos, next to copying a
// file of the same size in the same folder. The copy goes through the same
// atomic-write path (temporary file, data sync, rename) as the project save,
// so both sides pay the same sync cost.
//
// The folder is GRINVALE_BENCH_DIR when set, else the system's temporary folder.
#include "documents/FileGRVP.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using imaging::Layer;
using imaging::LayerStack;

Layer Noise(int w, int h, std::uint32_t seed)
{
    Layer l;
    l.reset(w, h);
    std::uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = l.bitmap.row(y);
        std::uint8_t* a = l.alpha.row(y);
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            row[x] = 0xFF000000u | (s >> 8);
            a[x] = std::uint8_t(s >> 3);
        }
    }
    return l;
}

struct Setup {
    QTemporaryDir dir;
    LayerStack originals, masks;
    std::vector<PhotoData> records;
    ProjectHeader header;
    QString project, copy;
    std::int64_t bytes = 0;

    Setup()
        : dir(QDir(qEnvironmentVariableIsEmpty("GRINVALE_BENCH_DIR") ? QDir::tempPath()
                                                                       : qEnvironmentVariable("GRINVALE_BENCH_DIR"))
                  .filePath(QStringLiteral("bench_project_io-XXXXXX")))
    {
        const int sizes[][2] = {{4000, 3000}, {4000, 3000}, {4000, 3000}, {2000, 1500}, {2000, 1500}};
        for (int i = 0; i < 5; ++i) {
            Layer o = Noise(sizes[i][0], sizes[i][1], std::uint32_t(i + 1));
            Layer m = Noise(sizes[i][0], sizes[i][1], std::uint32_t(i + 11));
            if (i == 0) {
                originals[0] = std::move(o);
                masks[0] = std::move(m);
            } else {
                originals.append(std::move(o));
                masks.append(std::move(m));
            }
            records.push_back(DefaultPhotoData());
        }
        header.FaceLayerIndex = 1;
        project = dir.filePath(QStringLiteral("project.grvp"));
        copy = dir.filePath(QStringLiteral("copy.grvp"));
        bytes = ProjectFileSize(originals);
        TFileGRVP f;
        if (!f.SaveToFile(project, originals, masks, records, header))
            std::abort();
    }
};

Setup& Shared()
{
    static Setup s;
    return s;
}

void BM_ProjectWrite(benchmark::State& state)
{
    Setup& s = Shared();
    const QString path = s.dir.filePath(QStringLiteral("written.grvp"));
    for (auto _ : state) {
        TFileGRVP f;
        if (!f.SaveToFile(path, s.originals, s.masks, s.records, s.header))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

void BM_ProjectRead(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        LayerStack originals, masks;
        std::vector<PhotoData> records;
        ProjectHeader header;
        TFileGRVP f;
        if (!f.LoadFromFile(s.project, originals, masks, records, header))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(originals.count());
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

// Reads the project file and writes the same bytes to a new file.
void BM_FileCopy(benchmark::State& state)
{
    Setup& s = Shared();
    std::vector<char> buf(8 << 20);
    for (auto _ : state) {
        QFile in(s.project);
        QSaveFile out(s.copy);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            state.SkipWithError("open failed");
        qint64 n;
        while ((n = in.read(buf.data(), qint64(buf.size()))) > 0)
            out.write(buf.data(), n);
        if (!out.commit())
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

BENCHMARK(BM_FileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProjectWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProjectRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
