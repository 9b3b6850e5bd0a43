#pragma once
// What the editor benchmarks set up before their application object: freed
// picture memory kept and threads for pixel work as the program sets them,
// and the offscreen platform unless another one is asked for. Also the
// picture they work on and the main of a benchmark on one scene.
#include "imaging/Image.h"
#include "imaging/Memory.h"
#include "imaging/Parallel.h"

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdint>

inline void PrepareEditorBenchmark()
{
    imaging::KeepFreedPictureMemory();
    imaging::SetMaxThreads(imaging::SuggestedThreads());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
