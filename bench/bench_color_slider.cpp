// Dragging a slider of the colour pop-up on a 12-megapixel face: a
// 4000 x 3000 face photo with an oval mask sits in the hole of a 4000 x 3000
// template, shown at 900 x 1200, the view fitted into a 1400 x 900 window.
// One step is one slider position, from the slider's change to the repainted
// view (the face re-rendered from its record, then the view painted). The
// first step of the drag, which makes the face's masked copy, is not timed.
// Each repetition is one step, so the median reported is the median step.
//
//   QT_QPA_PLATFORM=offscreen bench_color_slider
#include "BenchSupport.h"

#include "documents/LayerRender.h"
#include "documents/PhotoData.h"
#include "editor/ColorFormUnit.h"
#include "views/LayerView.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/SelectionView.h"
#include "editor/Unit1.h"
#include "imaging/Memory.h"
#include "imaging/Parallel.h"
#include "imaging/Planes.h"

#include <QApplication>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

PhotoData Record(int w, int h, int shownW, int shownH)
{
    PhotoData r = DefaultPhotoData();
    r.Width = shownW;
    r.Height = shownH;
    r.Aspect = double(shownW) / shownH;
    r.CropRect = PixelBox{0, 0, w - 1, h - 1};
    return r;
}

struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    QSlider* slider = nullptr;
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
        imaging::Layer overlayMask = templ;
        overlayMask.alpha.fill(255);
        imaging::FillEllipse(overlayMask.alpha, 1550, 900, 900, 1200, 0);
        const imaging::Layer face = BenchPicture(4000, 3000);
        imaging::Layer faceMask = face;
        faceMask.alpha.fill(0);
        imaging::FillEllipse(faceMask.alpha, 500, 0, 3000, 3000, 255);
        Put(0, templ, templ, Record(4000, 3000, 4000, 3000), 0, 0);
        Put(1, face, faceMask, Record(4000, 3000, 1600, 1200), 1200, 900);
        Put(2, templ, overlayMask, Record(4000, 3000, 4000, 3000), 0, 0);
        for (int i = 0; i < 3; ++i)
            f.ImagePan->layers()[i].locked = true;
        f.Header.FaceLayerIndex = 1;
        f.MeasureHoleRect();
        f.ImagePan->invalidate();
        f.UpdateMenuState();
        f.ImagePan->fit();
        f.SelectLayer(1);
        f.ImagePan->repaint();
        QApplication::processEvents();

        f.sBitBtn1Click();
        QApplication::processEvents();
        slider = f.ColorPopupForm->ColorBar[0];
        f.ColorPopupForm->ColorBar[3]->setValue(30); // a hue already set
        f.ImagePan->repaint();
    }

    void Put(int i, const imaging::Layer& picture, const imaging::Layer& mask, const PhotoData& record, int x, int y)
    {
        TForm1& f = *form;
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

    // One slider position of the drag, back and forth, then the repaint.
    void Step()
    {
        slider->setValue(1 + step++ % 40);
        form->ImagePan->repaint();
    }
};

Scene* gScene = nullptr;

void BM_ColorSliderStep(benchmark::State& state)
{
    for (auto _ : state)
        gScene->Step();
    state.counters["face_megapixels"] = gScene->form->ViewOriginals->at(1).width() *
                                        double(gScene->form->ViewOriginals->at(1).height()) / 1e6;
    state.counters["threads"] = imaging::MaxThreads();
}
BENCHMARK(BM_ColorSliderStep)->Iterations(1)->Repetitions(61)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

// The same slider in the crop editor on that face: the whole picture is
// shown, so each step recolours all 12 megapixels.
void BM_CropEditorColorStep(benchmark::State& state)
{
    TForm1& f = *gScene->form;
    TPhotoEditor editor(f.ViewOriginals->at(1), &f.Layers[1], f.ViewFeathered->at(1));
    editor.show();
    QApplication::processEvents();
    QSlider* slider = editor.ColorForm->ColorBar[0];
    int step = 0;
    for (auto _ : state) {
        slider->setValue(1 + step++ % 40);
        editor.ImageEn1->repaint();
    }
}
BENCHMARK(BM_CropEditorColorStep)->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunSceneBenchmarks(argc, argv, gScene); }
