// A size-handle drag on the editing view: a 1500 x 1500 photo on a
// 4000 x 3000 template, fitted to a 1400 x 900 window. One step is one pointer
// move on the bottom-right handle, from the event to the repainted view
// (the layer re-rendered from its masked copy, then the view painted).
// Each repetition is one step, so the median reported is the median step.
//
//   QT_QPA_PLATFORM=offscreen bench_handle_drag
#include "BenchSupport.h"

#include "imaging/Memory.h"
#include "documents/LayerRender.h"
#include "documents/PhotoData.h"
#include "editor/HandleImage.h"
#include "views/LayerView.h"
#include "editor/Unit1.h"
#include "imaging/Parallel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

PhotoData Record(int w, int h)
{
    PhotoData r = DefaultPhotoData();
    r.Width = w;
    r.Height = h;
    r.Aspect = double(w) / h;
    r.CropRect = PixelBox{0, 0, w - 1, h - 1};
    return r;
}

struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    QPoint grab{6, 6};
    int step = 0;

    Scene()
    {
        TForm1Startup s;
        s.programPath = dir.path() + "/grinvale";
        s.documentsRoot = dir.path() + "/documents";
        s.appDataRoot = dir.path() + "/appdata";
        s.settingsFile = dir.path() + "/Grinvale.conf";
        form = std::make_unique<TForm1>(s);
        form->resize(1400, 900);
        form->show();
        QApplication::processEvents();

        TForm1& f = *form;
        const imaging::Layer templ = BenchPicture(4000, 3000);
        const imaging::Layer photo = BenchPicture(1500, 1500);
        imaging::Layer face;
        face.reset(300, 400, imaging::MakePixel(250, 200, 170));
        Put(0, templ, Record(4000, 3000), 0, 0);
        Put(1, face, Record(300, 400), 1800, 500);
        Put(2, templ, Record(4000, 3000), 0, 0);
        Put(3, photo, Record(1500, 1500), 1200, 800);
        for (int i = 0; i < 3; ++i)
            f.ImagePan->layers()[i].locked = true;
        f.ImagePan->invalidate();
        f.UpdateMenuState();
        f.ImagePan->fit();
        f.SelectLayer(3);
        f.ImagePan->repaint();
        QApplication::processEvents();
        Send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    }

    void Put(int i, const imaging::Layer& picture, const PhotoData& record, int x, int y)
    {
        TForm1& f = *form;
        imaging::Layer mask = picture;
        mask.alpha.fill(255);
        for (imaging::LayerStack* s :
             {f.ViewOriginals.get(), f.ViewMasks.get(), f.ViewFeathered.get(), &f.ImagePan->layers()}) {
            if (i == s->count())
                s->append();
            (*s)[i] = (s == f.ViewOriginals.get()) ? picture : mask;
        }
        if (i == int(f.Layers.size()))
            f.Layers.push_back(record);
        else
            f.Layers[std::size_t(i)] = record;
        imaging::Layer& shown = f.ImagePan->layers()[i];
        ApplyLayerMaskCrop(f.ViewOriginals->at(i), f.ViewFeathered->at(i), record, f.ViewWork->at(0));
        ApplyLayerAdjustments(f.ViewWork->at(0), record, shown);
        shown.fitDisplayToBitmap();
        shown.posX = x;
        shown.posY = y;
    }

    void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        HandleImage* h = form->DotImage[8];
        QMouseEvent e(type, QPointF(pos), QPointF(h->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(h, &e);
    }

    // One pointer move of the drag, alternately out and back in, then the
    // repaint of the view.
    void Step()
    {
        const int d = (step++ % 2 == 0) ? 24 : -24;
        Send(QEvent::MouseMove, grab + QPoint(d, d), Qt::NoButton, Qt::LeftButton);
        form->ImagePan->repaint();
    }
};

Scene* gScene = nullptr;

void BM_HandleDragStep(benchmark::State& state)
{
    for (auto _ : state)
        gScene->Step();
    state.counters["layer_width"] = gScene->form->Layers[3].Width;
    state.counters["zoom_percent"] = gScene->form->ImagePan->zoom();
}
BENCHMARK(BM_HandleDragStep)->Iterations(1)->Repetitions(61)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunSceneBenchmarks(argc, argv, gScene); }
