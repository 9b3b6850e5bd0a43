// Listing a category whose pictures share base names with a side file. The
// category holds N base names, each as .jpg, .png and .grvt (the side file
// names the .jpg, so the .png beside it shows as a plain picture); the
// pictures are small, so the figures are what the listing costs, not the
// decoding. Args: N, then 1 for such twins or 0 for the same number of
// files under distinct names (pic.jpg with pic.grvt, other.png alone).
//   Listing  the folder lister opening the library root: the dates of every
//            picture, what stands between the start and the window;
//   Thumbs   the thumbnail reader making every thumb of the category.
// Each run is timed whole; the figures are medians of the repetitions.

#include "BenchMain.h"
#include "documents/FileGRVT.h"
#include "documents/PhotoData.h"
#include "imaging/PictureIO.h"
#include "library/FilesManager.h"
#include "library/ImageReaderUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int kWidth = 64, kHeight = 48;

imaging::Layer Picture(std::uint32_t colour)
{
    imaging::Layer l;
    l.reset(kWidth, kHeight, colour);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; x += 5)
            l.bitmap.row(y)[x] = imaging::MakePixel(std::uint8_t(x * 4), std::uint8_t(y * 5), 90);
    return l;
}

// A side file of the category's small pictures whose record names
// recordName: written once, then only its record is replaced.
QByteArray SideFileBytes(const QString& folder, const QString& recordName)
{
    PhotoData record = TemplateDefaultPhotoData();
    record.Width = kWidth;
    record.Height = kHeight;
    static const QByteArray written = [&] {
        imaging::Plane mask(kWidth, kHeight, 255);
        for (int y = kHeight / 3; y < 2 * kHeight / 3; ++y)
            for (int x = kWidth / 3; x < 2 * kWidth / 3; ++x)
                mask.row(y)[x] = 0;
        const QString path = folder + "/.side";
        TFileGRVT().WriteToFile(path, mask, record);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        f.close();
        QFile::remove(path);
        return bytes;
    }();
    record.setFileName(folder + "/" + recordName);
    QByteArray bytes = written;
    bytes.replace(int(kGrvtRecordOffset), kPhotoDataSize, PhotoDataBytes(record));
    return bytes;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray Encoded(const char* type, std::uint32_t colour)
{
    std::string bytes;
    imaging::EncodePicture(imaging::FormatFromExtension(type), Picture(colour), bytes);
    return QByteArray::fromStdString(bytes);
}

struct Library {
    QTemporaryDir root;
    QString category;
    QStringList pictures;
};

const Library& LibraryOf(int bases, bool twins)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Library>> made;
    std::unique_ptr<Library>& lib = made[{bases, twins}];
    if (lib)
        return *lib;
    lib = std::make_unique<Library>();
    lib->category = lib->root.path() + "/Faces";
    QDir().mkpath(lib->category);
    const QByteArray jpg = Encoded("x.jpg", imaging::MakePixel(200, 120, 40));
    const QByteArray png = Encoded("x.png", imaging::MakePixel(40, 120, 200));
    for (int i = 0; i < bases; ++i) {
        const QString base = QString("face%1").arg(i, 5, 10, QChar('0'));
        const QString other = twins ? base : QString("other%1").arg(i, 5, 10, QChar('0'));
        Write(lib->category + "/" + base + ".jpg", jpg);
        Write(lib->category + "/" + other + ".png", png);
        Write(lib->category + "/" + base + ".grvt", SideFileBytes(lib->category, base + ".jpg"));
        lib->pictures << lib->category + "/" + base + ".jpg" << lib->category + "/" + other + ".png";
    }
    return *lib;
}

void BM_Listing(benchmark::State& state)
{
    const Library& lib = LibraryOf(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TFilesManager lister;
        lister.Open(lib.root.path());
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (lister.Files.size() != lib.pictures.size())
            state.SkipWithError("the lister does not list every picture");
    }
    state.counters["pictures"] = double(lib.pictures.size());
}

void BM_Thumbs(benchmark::State& state)
{
    const Library& lib = LibraryOf(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::atomic<int> made{0};
        ImageReader reader;
        QObject::connect(&reader, &ImageReader::ThumbReady, &reader,
                         [&](quint64, int, const QString&, const QImage& thumb) { made += thumb.isNull() ? 0 : 1; },
                         Qt::DirectConnection);
        reader.SetFileList(lib.pictures);
        QElapsedTimer t;
        t.start();
        reader.start();
        reader.wait();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (made != lib.pictures.size())
            state.SkipWithError("a thumb is missing");
    }
    state.counters["pictures"] = double(lib.pictures.size());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bases", "twins"});
    for (const int bases : {1500, 2000})
        for (const int twins : {1, 0})
            b->Args({bases, twins});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Listing)->Apply(Sizes);
BENCHMARK(BM_Thumbs)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
