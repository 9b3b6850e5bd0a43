// The advanced export dialog on a 12-megapixel composition (4000 x 3000) with
// an 800 x 1000 face: one step is one change of a field, from the field's
// change to the repainted preview (the inset rebuilt, or for the width the
// picture resampled to the new size, then the view painted at its fit zoom).
// Each repetition is one step, so the median reported is the median step.
// A width past the picture caps (20000, the height following to 15000) is
// refused with a note; its step reports the resident peak it added in MB.
//
//   QT_QPA_PLATFORM=offscreen bench_export
#include "BenchSupport.h"

#include "documents/Prompt.h"
#include "views/LayerView.h"
#include "imaging/Memory.h"
#include "imaging/Parallel.h"
#include "output/ExportFormUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Scene {
    std::unique_ptr<TExportForm> form;
    int step = 0;

    Scene()
    {
        form = std::make_unique<TExportForm>();
        form->SetPicture(BenchPicture(4000, 3000));
        form->SetFace(BenchPicture(800, 1000));
        form->show();
        QApplication::processEvents();
    }
    void Paint() { form->ImageEn1->repaint(); }
};

Scene* gScene = nullptr;

// X typed: the inset moves (rebuilt at its new place).
void BM_ExportFieldX(benchmark::State& state)
{
    for (auto _ : state) {
        gScene->form->sDecimalSpinEdit3->setText(QString::number(100 + (gScene->step++ % 2) * 40));
        gScene->Paint();
    }
}
BENCHMARK(BM_ExportFieldX)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

// The alpha slider moved.
void BM_ExportFieldAlpha(benchmark::State& state)
{
    for (auto _ : state) {
        gScene->form->sTrackBar1->setValue(60 + (gScene->step++ % 2) * 30);
        gScene->Paint();
    }
}
BENCHMARK(BM_ExportFieldAlpha)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

// The border width typed.
void BM_ExportFieldBorder(benchmark::State& state)
{
    for (auto _ : state) {
        gScene->form->sDecimalSpinEdit5->setText(QString::number(10 + (gScene->step++ % 2) * 20));
        gScene->Paint();
    }
}
BENCHMARK(BM_ExportFieldBorder)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

// The width typed with Constrain down: the picture is resampled to a new
// size (3990 x 2992 and back to 4000 x 3000) and the inset made again.
void BM_ExportFieldWidth(benchmark::State& state)
{
    for (auto _ : state) {
        gScene->form->sDecimalSpinEdit1->setText(QString::number(4000 - (gScene->step++ % 2) * 10));
        gScene->Paint();
    }
    state.counters["width"] = gScene->form->ImageEn1->layers()[0].width();
}
BENCHMARK(BM_ExportFieldWidth)->Iterations(1)->Repetitions(41)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

// The width typed past the caps: refused, the preview kept. Between steps
// the width goes back to 4000 (untimed).
void BM_ExportWidthPastTheCaps(benchmark::State& state)
{
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    double peakMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gScene->form->sDecimalSpinEdit1->setText("4000");
        gScene->Paint();
        const double before = ProcStatusMB("VmRSS:");
        ResetResidentPeak();
        state.ResumeTiming();
        gScene->form->sDecimalSpinEdit1->setText("20000");
        gScene->Paint();
        state.PauseTiming();
        peakMB = std::max(peakMB, ProcStatusMB("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["refused"] = double(prompter.shown.size());
    state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_ExportWidthPastTheCaps)->Iterations(1)->Repetitions(11)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunSceneBenchmarks(argc, argv, gScene); }
