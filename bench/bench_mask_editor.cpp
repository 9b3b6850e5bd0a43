// The mask editor on a 4000 x 3000 template in layer mode, fitted to a
// 1400 x 900 dialog, on 2 imaging threads.
//
// BM_MaskDab: one click of the brush at size 50: the press (the hard mask
// shown, the disc into it, the cursor disc) and its repaint, the release (the
// feathered preview blurred again where the disc landed and shown) and the
// repaint of what changed on the view
// (posted update requests sent at once, as the event loop would). Each repetition
// is one click at a new place, so the median reported is the median click.
// BM_MaskDabAtFullSize: the same at 100 % zoom (the view's copies at full size).
// BM_LassoFill: on an empty mask, a lasso of 2000 points (a wavy ring about
// 1500 px across) closed and filled into the hard mask, with the feathered
// preview and the repaint that follow; BM_LassoFillOnly: the fill alone.
//
//   QT_QPA_PLATFORM=offscreen bench_mask_editor
#include "BenchSupport.h"

#include "documents/PhotoData.h"
#include "views/LayerView.h"
#include "editor/MaskEditorUnit.h"
#include "imaging/Memory.h"
#include "imaging/Parallel.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct Scene {
    imaging::Layer picture = BenchPicture(4000, 3000);
    imaging::Layer mask;
    PhotoData record = DefaultPhotoData();
    std::unique_ptr<TMaskEditor> editor;
    int step = 0;

    explicit Scene(double zoom)
    {
        mask = picture;
        mask.alpha.fill(255);
        record.CropRect = PixelBox{0, 0, 3999, 2999};
        record.EdgeBlur = 40;
        CurrentMaskTool = mtBrush;
        editor = std::make_unique<TMaskEditor>(picture, &record, &mask);
        editor->resize(1400, 900);
        editor->show();
        QApplication::processEvents();
        editor->Timer1Timer();
        editor->PresetClick(3); // size 50
        if (zoom > 0)
            editor->View()->setZoom(zoom);
        editor->View()->repaint();
        QApplication::processEvents();
        counter = std::make_unique<PaintCounter>(&paints);
        editor->View()->installEventFilter(counter.get());
    }
    struct PaintCounter : QObject {
        explicit PaintCounter(int* n) : n_(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n_;
            return false;
        }
        int* n_;
    };
    std::unique_ptr<PaintCounter> counter;

    void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        LayerView* v = editor->View();
        QMouseEvent e(type, QPointF(pos), QPointF(v->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }

    void Click()
    {
        LayerView* v = editor->View();
        const int k = step++;
        const QPoint at(100 + (k * 37) % std::max(1, v->width() - 200), 100 + (k * 53) % std::max(1, v->height() - 200));
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        PaintPending();
        Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        PaintPending();
    }

    // Paints what the view asked to have repainted, as the event loop would.
    void PaintPending()
    {
        const int before = paints;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (paints == before)
            editor->View()->repaint(); // never leave a step unpainted
    }
    int paints = 0;

    // An empty mask again (what earlier clicks painted is gone).
    void ClearMask()
    {
        editor->SpeedButton12Click();
        editor->UpdateEdgeLayer();
        PaintPending();
    }

    void Lasso(bool withPreview = true)
    {
        MaskEditorPlanes& planes = editor->Planes();
        const int n = 2000;
        const double cx = 2000, cy = 1500;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            const double r = 700 + 60 * std::sin(a * 23);
            const QPoint p(int(cx + r * std::cos(a)), int(cy + r * std::sin(a)));
            if (i == 0)
                planes.StartLasso(p, mtLassoAdd);
            else
                planes.AddLassoPoint(p);
        }
        // As the dot's press closes it: fill, feathered preview, repaint.
        const imaging::Rect r = planes.CloseLasso(255);
        if (!withPreview)
            return;
        editor->View()->layerChangedIn(MaskEditorPlanes::kHardMask,
                                       QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
        editor->UpdateEdgeLayer();
        PaintPending();
    }
};

Scene* gFit = nullptr;
Scene* gFull = nullptr;

void BM_MaskDab(benchmark::State& state)
{
    for (auto _ : state)
        gFit->Click();
    state.counters["zoom_percent"] = gFit->editor->View()->zoom();
}
BENCHMARK(BM_MaskDab)->Iterations(1)->Repetitions(61)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaskDabAtFullSize(benchmark::State& state)
{
    for (auto _ : state)
        gFull->Click();
    state.counters["zoom_percent"] = gFull->editor->View()->zoom();
}
BENCHMARK(BM_MaskDabAtFullSize)->Iterations(1)->Repetitions(61)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LassoFill(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        gFit->ClearMask();
        state.ResumeTiming();
        gFit->Lasso();
    }
}
void BM_LassoFillOnly(benchmark::State& state)
{
    gFit->ClearMask();
    for (auto _ : state)
        gFit->Lasso(false);
}
BENCHMARK(BM_LassoFillOnly)->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_LassoFill)->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    imaging::SetMaxThreads(2);
    benchmark::Initialize(&argc, argv);
    Scene fit(0), full(100);
    gFit = &fit;
    gFull = &full;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gFit = gFull = nullptr;
    return 0;
}
