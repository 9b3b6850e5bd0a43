// Composing and saving a picture, from the input files to the written JPEG,
// on a 4000 x 3000 template with a softened hole, a face and two photos
// (files made once per run in a temporary folder):
//   Editor   the main window loads the template with its side file, sets the
//            face into the hole, adds the two photos and saves the composed
//            picture as JPEG (quality 80);
//   Convert  ImageMagick's `convert` makes the same picture from the same
//            files in one process: the face at the editor's place and size
//            under the template cut out through the blurred mask, the photos
//            on top at the editor's places and sizes (bilinear resizing, as
//            the editor's), written at quality 80. It reads the mask from a
//            PNG, as it cannot read the side file.
// Figures are medians of whole runs; the summary line checks that the editor
// takes at most half the time of convert.

#include "BenchSupport.h"
#include "views/LayerView.h"
#include "editor/Unit1.h"
#include "imaging/PictureIO.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kEdgeBlur = 16; // radius 1.6
constexpr int kRuns = 5;
const QRect kHole(1500, 600, 1000, 1300);

struct Inputs {
    QTemporaryDir root;
    QString templ, mask, face, photo1, photo2;
};

const Inputs& Files()
{
    static const std::unique_ptr<Inputs> in = [] {
        auto f = std::make_unique<Inputs>();
        const QString dir = f->root.path();
        f->templ = dir + "/template.jpg";
        f->mask = dir + "/mask.png";
        f->face = dir + "/face.jpg";
        f->photo1 = dir + "/photo1.jpg";
        f->photo2 = dir + "/photo2.jpg";
        imaging::SavePicture(f->templ.toStdString(), BenchPhoto(kWidth, kHeight, 0));
        imaging::SavePicture(f->face.toStdString(), BenchPhoto(1600, 2000, 1));
        imaging::SavePicture(f->photo1.toStdString(), BenchPhoto(1200, 900, 2));
        imaging::SavePicture(f->photo2.toStdString(), BenchPhoto(1000, 1000, 3));

        // The hole: a mask with an elliptic opening, in the side file and as PNG.
        WriteTemplateSideFile(f->templ, kWidth, kHeight, kHole, kEdgeBlur, f->mask);
        return f;
    }();
    return *in;
}

// The editor's whole road; the composition is left in form for the caller.
void ComposeAndSave(TForm1& form, const Inputs& in, const QString& out)
{
    form.LoadTemplate(in.templ);
    form.SetFaceInHole(in.face);
    form.AddPhotoAtPoint(in.photo1, form.ImagePan->xBmp2Scr(700), form.ImagePan->yBmp2Scr(2400), 0, 0);
    form.AddPhotoAtPoint(in.photo2, form.ImagePan->xBmp2Scr(3300), form.ImagePan->yBmp2Scr(500), 0, 0);
    form.SavePictureToFile(out);
}

// Where the editor put layer i and at what size: "WxH!" and "+X+Y".
QStringList Placed(TForm1& form, int i)
{
    const imaging::Layer& l = form.ImagePan->layers()[i];
    return {QString("%1x%2!").arg(l.displayWidth).arg(l.displayHeight),
            QString("%1%2%3%4").arg(l.posX >= 0 ? "+" : "").arg(l.posX).arg(l.posY >= 0 ? "+" : "").arg(l.posY)};
}

void BM_Editor(benchmark::State& state)
{
    const Inputs& in = Files();
    QTemporaryDir work;
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>(EditorStartup(work.path()));
        form->resize(1200, 800);
        const QString out = work.path() + "/editor.jpg";
        QElapsedTimer t;
        t.start();
        ComposeAndSave(*form, in, out);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        int w = 0, h = 0;
        if (!imaging::PictureSize(out.toStdString(), w, h) || w != kWidth || h != kHeight)
            state.SkipWithError("the picture was not written");
        QFile::remove(out);
    }
}

void BM_Convert(benchmark::State& state)
{
    const Inputs& in = Files();
    const QString program = ConvertProgram();
    if (program.isEmpty()) {
        state.SkipWithError("convert not installed (package imagemagick)");
        return;
    }
    // The places and sizes the editor gives the face and the photos.
    QTemporaryDir work;
    TForm1 form(EditorStartup(work.path()));
    form.resize(1200, 800);
    ComposeAndSave(form, in, work.path() + "/layout.jpg");
    const QStringList face = Placed(form, 1), photo1 = Placed(form, 3), photo2 = Placed(form, 4);
    const QString blur = QString("0x%1").arg(kEdgeBlur * 0.1);
    const QString out = work.path() + "/convert.jpg";
    const QStringList args = {
        in.templ, "-filter", "Triangle",
        "(", in.face, "-resize", face[0], ")", "-geometry", face[1], "-composite",
        "(", in.templ, "(", in.mask, "-blur", blur, ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite", ")",
        "-compose", "Over", "-geometry", "+0+0", "-composite",
        "(", in.photo1, "-resize", photo1[0], ")", "-geometry", photo1[1], "-composite",
        "(", in.photo2, "-resize", photo2[0], ")", "-geometry", photo2[1], "-composite",
        "-quality", "80", out};
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(program, args);
        p.waitForFinished(-1);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        int w = 0, h = 0;
        if (p.exitCode() != 0 || !imaging::PictureSize(out.toStdString(), w, h) || w != kWidth || h != kHeight)
            state.SkipWithError(("convert failed: " + p.readAllStandardError().toStdString()).c_str());
        QFile::remove(out);
    }
}

BENCHMARK(BM_Editor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true);
BENCHMARK(BM_Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true);

// Keeps the medians and prints the comparison after the table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto editor = medians_.find("BM_Editor"), convert = medians_.find("BM_Convert");
        if (editor != medians_.end() && convert != medians_.end())
            std::printf("compose and save 4000 x 3000: editor %.0f ms, convert %.0f ms (goal: at most half: %s)\n",
                        editor->second, convert->second, editor->second * 2 <= convert->second ? "met" : "NOT met");
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    SummaryReporter reporter;
    return RunBenchmarks(argc, argv, &reporter);
}
