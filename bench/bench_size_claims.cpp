// Files whose layer records claim sizes far beyond what they store: what
// opening them costs the editor, and what the editor said it would cost. A
// 400 x 300 template with 1, 8 or 40 layers of one pixel each (photo or
// text), or one turned by 2147483647 degrees, a template whose side-file
// record claims the sizes, 300 layers of one pixel claiming 800 x 800, and
// thin turned layers (tools/size_probes.h).
//   <file>-limit   the largest side a file may hold (16384): a layer is drawn
//                  at most 64,000,000 pixels; every such project is past its
//                  budget, so the open stops at the question of the memory it
//                  needs, before any pixel buffer is made (answered No, and
//                  for photos1, photos8 and turned1 also Yes); the template's
//                  own record past the budget is refused;
//   <file>-max     2147483647 a side: the editor refuses the file;
//   dots300-0, dots300-45, texts300-45
//                  300 photo or text layers at 0 or 45 degrees: 192,000,000
//                  pixels drawn for 360,300 stored (at 45 degrees each is
//                  drawn into a 1131 x 1131 box): the question, No and Yes;
//   thin1, thin4, thin40, thintext4
//                  1, 4 or 40 layers of one pixel claiming 16384 x 1 at 45
//                  degrees, each drawn into an 11586 x 11586 box: Ask (No,
//                  the default) and, for 1 and 4, Yes (the whole drawing);
//   edge0, edge45  one layer of one pixel at the edge of the budget, 5560 x
//                  5560 or 3940 x 3940 turned 45 degrees: opens with no
//                  question.
// Each figure is the time of one whole open (the GUI thread is busy that
// long) and "MB" the memory the open added to the resting editor (resident
// peak during the open less resident before it); "said" the memory in MB the
// question (or the refusal) states, for a file that opens with no question
// the figure it would state, 0 where none is counted (a damaged file);
// "drawnMP" the pixels the project draws and "B/px" MB per drawn pixel of an
// open answered Yes. Goals: every open answered No, and every file at the
// budget's edge, within 300 MB; an open answered No within 0.5 s; for every
// open answered Yes, "said" within a quarter of "MB" either way.

#include "BenchSupport.h"
#include "../tools/size_probes.h"
#include "documents/Prompt.h"
#include "documents/ProjectBudget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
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
        sizeprobes::WriteThinTurnedProbes(f->dir());
        sizeprobes::WriteBudgetEdgeProbes(f->dir());
        return f;
    }();
    return *files;
}

// The memory figure a message states ("needs about 1.1 GB ..."), in MB; 0
// when it states none.
double StatedMB(const QString& text)
{
    static const QRegularExpression figure(QStringLiteral("needs about ([0-9.]+) (GB|MB)"));
    const QRegularExpressionMatch m = figure.match(text);
    if (!m.hasMatch())
        return 0;
    return m.captured(1).toDouble() * (m.captured(2) == QLatin1String("GB") ? 1024 : 1);
}

// Opens name (a project, or a template picture) in a fresh editor and
// reports the time of the open, the memory it added and the memory the
// editor said it would need.
void OpenInEditor(benchmark::State& state, const QString& name, bool expectOpened, PromptAnswer answer = PromptAnswer::No)
{
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    const QString path = ProbeFiles().dir() + QLatin1Char('/') + name;
    QTemporaryDir work;
    double addedMB = 0, saidMB = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>(EditorStartup(work.path()));
        form->resize(1200, 800);
        QApplication::processEvents();
        imaging::ReleaseFreedPictureMemory();
        ResetResidentPeak();
        const double before = ProcStatusMB("VmRSS:");
        prompter.answers = {answer};
        prompter.shown.clear();
        QElapsedTimer t;
        t.start();
        const bool opened =
            name.endsWith(".grvp") ? form->LoadProjectFromFile(path) : form->LoadTemplate(path);
        QApplication::processEvents();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        addedMB = std::max(addedMB, ProcStatusMB("VmHWM:") - before);
        for (const ScriptedPrompter::Shown& shown : prompter.shown)
            saidMB = std::max(saidMB, StatedMB(shown.text));
        if (opened != expectOpened)
            state.SkipWithError(expectOpened ? "the file was refused" : "the file was opened");
    }
    state.counters["MB"] = addedMB;
    if (expectOpened && name.endsWith(".grvp")) {
        imaging::LayerStack originals, masks;
        std::vector<PhotoData> records;
        ProjectHeader header;
        TFileGRVP file;
        prompter.answers = {PromptAnswer::Yes};
        if (file.LoadFromFile(path, originals, masks, records, header)) {
            std::vector<LayerHolding> layers;
            for (int i = 0; i < originals.count(); ++i)
                layers.push_back(LayerHolding{&records[std::size_t(i)], originals[i].width(), originals[i].height()});
            const ProjectHolding holding = CountProjectHolding(layers, header.FaceLayerIndex);
            state.counters["drawnMP"] = double(holding.drawn) / 1e6;
            state.counters["B/px"] = addedMB * 1024 * 1024 / double(std::max<std::int64_t>(holding.drawn, 1));
            // Opened with no question: what the question would have said.
            if (saidMB == 0)
                saidMB = double(holding.bytesNeeded()) / (1024.0 * 1024.0);
        }
    }
    state.counters["said"] = saidMB;
}

void BM_Refuse(benchmark::State& state, const char* name) { OpenInEditor(state, QString::fromLatin1(name), false); }
void BM_Open(benchmark::State& state, const char* name) { OpenInEditor(state, QString::fromLatin1(name), true); }
void BM_Yes(benchmark::State& state, const char* name)
{
    OpenInEditor(state, QString::fromLatin1(name), true, PromptAnswer::Yes);
}

BENCHMARK_CAPTURE(BM_Refuse, photos40, "photos40-max.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, template, "Claims-max.png")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, dots300_0, "dots300-0.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, dots300_45, "dots300-45.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, texts300_45, "texts300-45.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, template_limit, "Claims-limit.png")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, photos8_limit, "photos8-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, texts8_limit, "texts8-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, photos40_limit, "photos40-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, turned1_limit, "turned1-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, thin1, "thin1.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, thin4, "thin4.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, thin40, "thin40.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Refuse, thintext4, "thintext4.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Open, edge0, "edge0.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Open, edge45, "edge45.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, photos1_limit, "photos1-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, photos8_limit, "photos8-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, dots300_0, "dots300-0.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, dots300_45, "dots300-45.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, texts300_45, "texts300-45.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, turned1_limit, "turned1-limit.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, thin1, "thin1.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, thin4, "thin4.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Yes, thintext4, "thintext4.grvp")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
