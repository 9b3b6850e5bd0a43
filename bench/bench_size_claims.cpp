// Files whose layer records claim sizes far beyond what they store: what
// opening them costs the editor. A 400 x 300 template with 8 or 40 layers of
// one pixel each (photo or text), or one turned by 2147483647 degrees, a
// template whose side-file record claims the sizes, and 300 layers of one
// pixel claiming 800 x 800 (tools/size_probes.h).
//   <file>-limit   the largest side a file may hold (16384): a layer is drawn
//                  at most 64,000,000 pixels, so one such layer opens
//                  (turned1) and the files whose layers together draw past
//                  the project's budget are refused before any pixel buffer
//                  is made (photos8, texts8, photos40, the template);
//   <file>-max     2147483647 a side: the editor refuses the file;
//   dots300-0, dots300-45, texts300-45
//                  300 photo or text layers at 0 or 45 degrees: 192,000,000
//                  pixels drawn for 360,300 stored, refused by the budget.
// Each figure is the time of one whole open (the GUI thread is busy that
// long) and "MB" the memory the open added to the resting editor (resident
// peak during the open less resident before it). Goals: every refused file
// within 300 MB and 0.5 s.

#include "BenchSupport.h"
#include "../tools/size_probes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <climits>
#include <memory>

namespace {

struct Files {
    QTemporaryDir root;
    QString dir() const { return root.path(); }
};

const Files& ProbeFiles()
{
    static const std::unique_ptr<Files> files = [] {
        auto f = std::make_unique<Files>();
        for (const auto& [suffix, side] : {std::pair{"-limit", kMaxLayerSide}, std::pair{"-max", INT_MAX}})
            sizeprobes::WriteSizeProbeSet(f->dir(), QString::fromLatin1(suffix), side);
        sizeprobes::WriteManyLayerProbes(f->dir());
        return f;
    }();
    return *files;
}

// Opens name (a project, or a template picture) in a fresh editor and
// reports the time of the open and the memory it added.
void OpenInEditor(benchmark::State& state, const QString& name, bool expectOpened)
{
    const QString path = ProbeFiles().dir() + QLatin1Char('/') + name;
    QTemporaryDir work;
    double addedMB = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>(EditorStartup(work.path()));
        form->resize(1200, 800);
        QApplication::processEvents();
        imaging::ReleaseFreedPictureMemory();
        ResetResidentPeak();
        const double before = ProcStatusMB("VmRSS:");
        QElapsedTimer t;
        t.start();
        const bool opened =
            name.endsWith(".grvp") ? form->LoadProjectFromFile(path) : form->LoadTemplate(path);
        QApplication::processEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        addedMB = std::max(addedMB, ProcStatusMB("VmHWM:") - before);
        if (opened != expectOpened)
            state.SkipWithError(expectOpened ? "the file was refused" : "the file was opened");
    }
    state.counters["MB"] = addedMB;
}

void BM_Open(benchmark::State& state, const char* name) { OpenInEditor(state, QString::fromLatin1(name), true); }
void BM_Refuse(benchmark::State& state, const char* name) { OpenInEditor(state, QString::fromLatin1(name), false); }

BENCHMARK_CAPTURE(BM_Refuse, photos40, "photos40-max.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, template, "Claims-max.png")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, dots300_0, "dots300-0.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, dots300_45, "dots300-45.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, texts300_45, "texts300-45.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, template_limit, "Claims-limit.png")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, photos8_limit, "photos8-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, texts8_limit, "texts8-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, photos40_limit, "photos40-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Open, turned1_limit, "turned1-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
