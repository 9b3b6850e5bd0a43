#pragma once
// What the editor benchmarks set up before their application object: freed
// picture memory kept and threads for pixel work as the program sets them,
// and the offscreen platform unless another one is asked for. Also the
// picture they work on, the main of a benchmark on one scene, and the
// pieces the benchmarks that compare the editor with ImageMagick share.
// The end of every benchmark's main comes with BenchMain.h.
#include "BenchMain.h"
#include "documents/FileGRVT.h"
#include "documents/PhotoData.h"
#include "editor/Unit1.h"
#include "imaging/Image.h"
#include "imaging/Memory.h"
#include "imaging/Parallel.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

inline void PrepareEditorBenchmark()
{
    imaging::KeepFreedPictureMemory();
    imaging::SetMaxThreads(imaging::SuggestedThreads());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A memory figure of this process from /proc/self/status in MB: key is
// "VmRSS:" (resident now) or "VmHWM:" (resident peak); 0 when unreadable.
inline double ProcStatusMB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts a new resident peak (VmHWM) at what is resident now; false when
// the kernel refuses.
inline bool ResetResidentPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A w x h picture of two gradients and a fine pattern, so that no two
// neighbouring pixels are alike.
inline imaging::Layer BenchPicture(int w, int h)
{
    imaging::Layer l;
    l.reset(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = l.bitmap.row(y);
        for (int x = 0; x < w; ++x)
            row[x] = imaging::MakePixel(x * 255 / w, y * 255 / h, (x ^ y) & 255);
    }
    return l;
}

// A picture with smooth light, shapes and noise, so that the JPEG coder has
// real work to do; texture adds a fine pattern of that strength (0 for none).
inline imaging::Layer BenchPhoto(int w, int h, int variant, double texture = 15.0)
{
    imaging::Layer l;
    l.reset(w, h);
    std::uint32_t seed = 977u + std::uint32_t(variant) * 7919u;
    const double phase = variant * 0.61;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = l.bitmap.row(y);
        const double cy = std::cos(y * 0.0023 + phase);
        for (int x = 0; x < w; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int noise = int(seed & 15) - 8;
            const double light = 60.0 * std::sin(x * 0.0019 + phase) * cy;
            const double fine = texture * std::sin(x * 0.08) * std::sin(y * 0.05);
            const bool shape = ((x / 310) + (y / 270) + variant) % 3 == 0;
            const int r = int(130 + light + fine) + noise + (shape ? 40 : 0);
            const int g = int(115 + light * 0.7 - fine) + noise;
            const int b = int(95 - light * 0.4 + fine) + noise - (shape ? 30 : 0);
            row[x] = imaging::MakePixel(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return l;
}

// The main of a benchmark on one scene, on 2 imaging threads: the scene is
// built once the application exists and reached through scene while the
// benchmarks run.
template <class Scene>
int RunSceneBenchmarks(int argc, char** argv, Scene*& scene)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    imaging::SetMaxThreads(2);
    benchmark::Initialize(&argc, argv);
    Scene built;
    scene = &built;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene = nullptr;
    return 0;
}

// An editor whose files all live below dir.
inline TForm1Startup EditorStartup(const QString& dir)
{
    TForm1Startup s;
    s.programPath = dir + "/grinvale";
    s.documentsRoot = dir + "/documents";
    s.appDataRoot = dir + "/appdata";
    s.settingsFile = dir + "/config/Grinvale.conf";
    return s;
}

// The side file of the w x h picture templ: an elliptic hole filling the box
// hole, its edge softened by edgeBlur. The same mask goes to maskPng as a
// grey PNG, for programs that cannot read side files.
inline void WriteTemplateSideFile(const QString& templ, int w, int h, const QRect& hole, int edgeBlur,
                                  const QString& maskPng)
{
    imaging::Plane mask(w, h, 255);
    const double cx = hole.center().x(), cy = hole.center().y();
    const double rx = hole.width() / 2.0, ry = hole.height() / 2.0;
    for (int y = hole.top(); y <= hole.bottom(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            if (std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1.0)
                mask.row(y)[x] = 0;
    PhotoData record = TemplateDefaultPhotoData();
    record.Width = w;
    record.Height = h;
    record.Aspect = double(w) / h;
    record.CropRect = PixelBox{0, 0, w - 1, h - 1};
    record.EdgeBlur = edgeBlur;
    record.setFileName(templ);
    TFileGRVT side;
    side.SaveToFile(SideFilePath(templ), mask, record);
    QImage(mask.constBytes(), w, h, w, QImage::Format_Grayscale8).save(maskPng);
}

// ImageMagick's convert: the packaged program itself, not a wrapper that may
// stand before it on the PATH; empty when it is not installed.
inline QString ConvertProgram()
{
    const QString packaged = QStandardPaths::findExecutable("convert", {"/usr/bin"});
    return packaged.isEmpty() ? QStandardPaths::findExecutable("convert") : packaged;
}
