// The editor with phone-camera pictures: a project of a 4000 x 3000 template
// (with its side file) and a 3000 x 4000 face, then five more 4000 x 3000
// photos. Figures, side by side in one run:
//   Cat            reading the project file from the page cache
//                  (`cat file > /dev/null`);
//   OpenProject    opening that project in a started, empty editor until the
//                  view is painted; with the resident memory of the empty
//                  editor, after the open, after the five photos are dropped
//                  and after the project is closed again;
//   TemplateDrop   the template with its side file dropped onto the empty
//                  editor, until the view is painted;
//   ComposeSave    composing the open project and saving it as JPEG
//                  (quality 80, the editor's default);
//   Convert        ImageMagick's `convert` making the same composition from
//                  the template, the mask and the face in one process.
// Every editor figure comes from a fresh process (this program started again
// with --child), so memory and caches of one step do not colour the next.
// The summary checks the goals: memory after the open and after the photos at
// most 1.6 x the project's pixel bytes (6 bytes a pixel of every layer: colour,
// alpha, mask) plus the empty editor; open at most 3 x cat and under 350 ms;
// template drop under 200 ms; compose and save at most 0.15 x convert.
//
//   QT_QPA_PLATFORM=offscreen taskset -c 0-3 bench_phone_pictures
#include "BenchSupport.h"
#include "views/LayerView.h"
#include "editor/Unit1.h"
#include "imaging/Memory.h"
#include "imaging/PictureIO.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
constexpr int kPhotos = 5;
constexpr int kEdgeBlur = 16;
constexpr int kRuns = 5;
const QRect kHole(1500, 600, 1000, 1300);

QString At(const QString& dir, const char* name) { return dir + "/" + name; }
QString PhotoPath(const QString& dir, int i) { return dir + QString("/photo%1.jpg").arg(i); }

double ResidentMB() { return ProcStatusMB("VmRSS:"); }

// A shown editor of 1400 x 900 with its events handled.
std::unique_ptr<TForm1> ShownEditor(const QString& dir)
{
    auto form = std::make_unique<TForm1>(EditorStartup(dir + "/editor"));
    form->resize(1400, 900);
    form->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return form;
}

// Paints the view now, as the window system would ask for it.
void Painted(TForm1& form)
{
    form.ImagePan->repaint();
}

// ---------------------------------------------------------------- files

// The pictures, the side file, the mask as PNG (for convert) and the project;
// writes the face's place and size for convert into "face.txt".
void MakeFiles(const QString& dir)
{
    imaging::SavePicture(At(dir, "template.jpg").toStdString(), BenchPhoto(kWidth, kHeight, 0, 0.0));
    imaging::SavePicture(At(dir, "face.jpg").toStdString(), BenchPhoto(kHeight, kWidth, 1, 0.0));
    for (int i = 0; i < kPhotos; ++i)
        imaging::SavePicture(PhotoPath(dir, i).toStdString(), BenchPhoto(kWidth, kHeight, 2 + i, 0.0));

    WriteTemplateSideFile(At(dir, "template.jpg"), kWidth, kHeight, kHole, kEdgeBlur, At(dir, "mask.png"));

    auto form = ShownEditor(dir);
    form->LoadTemplate(At(dir, "template.jpg"));
    form->SetFaceInHole(At(dir, "face.jpg"));
    form->SaveProjectToFile(At(dir, "project.grvp"));
    const imaging::Layer& face = form->ImagePan->layers()[1];
    QFile f(At(dir, "face.txt"));
    f.open(QIODevice::WriteOnly);
    f.write(QString("%1x%2! %3%4%5%6")
                .arg(face.displayWidth)
                .arg(face.displayHeight)
                .arg(face.posX >= 0 ? "+" : "")
                .arg(face.posX)
                .arg(face.posY >= 0 ? "+" : "")
                .arg(face.posY)
                .toUtf8());
}

struct Files {
    QTemporaryDir root;
    QString dir;
    double projectPixelMB = 0; // 6 bytes a pixel of every layer
    double photoPixelMB = 0;
    QStringList facePlace;
};

const Files& TheFiles()
{
    static const std::unique_ptr<Files> files = [] {
        auto f = std::make_unique<Files>();
        f->dir = qEnvironmentVariableIsEmpty("GRINVALE_BENCH_DIR") ? f->root.path()
                                                                    : qEnvironmentVariable("GRINVALE_BENCH_DIR");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {"--child", "make", f->dir});
        p.waitForFinished(-1);
        const double mp = 1e-6 / 1.048576; // pixels to MiB at one byte a pixel
        f->projectPixelMB = 6.0 * (2.0 * kWidth * kHeight + double(kHeight) * kWidth) * mp;
        f->photoPixelMB = 6.0 * kPhotos * double(kWidth) * kHeight * mp;
        QFile place(At(f->dir, "face.txt"));
        if (place.open(QIODevice::ReadOnly))
            f->facePlace = QString::fromUtf8(place.readAll()).split(' ');
        return f;
    }();
    return *files;
}

// ---------------------------------------------------------------- children

// Runs one measurement in this process and prints "name value" lines.
int RunChild(const QString& kind, const QString& dir)
{
    if (kind == "make") {
        MakeFiles(dir);
        return 0;
    }
    QTemporaryDir home;
    auto form = ShownEditor(home.path());
    std::printf("rss_empty %.1f\n", ResidentMB());
    QElapsedTimer t;
    if (kind == "open") {
        t.start();
        const bool ok = form->LoadProjectFromFile(At(dir, "project.grvp"));
        Painted(*form);
        std::printf("open_ms %.2f\n", t.nsecsElapsed() / 1e6);
        QApplication::processEvents();
        std::printf("rss_open %.1f\n", ResidentMB());
        t.start();
        for (int i = 0; i < kPhotos; ++i) {
            form->AddPhotoAtPoint(PhotoPath(dir, i), form->ImagePan->xBmp2Scr(600 + 600 * i),
                                  form->ImagePan->yBmp2Scr(2200), 0, 0);
            Painted(*form);
        }
        std::printf("photos_ms %.2f\n", t.nsecsElapsed() / 1e6);
        QApplication::processEvents();
        std::printf("rss_photos %.1f\n", ResidentMB());
        form->Modified = false;
        form->CloseProject();
        QApplication::processEvents();
        std::printf("rss_closed %.1f\n", ResidentMB());
        std::printf("ok %d\n", ok ? 1 : 0);
    } else if (kind == "template") {
        t.start();
        form->LoadTemplate(At(dir, "template.jpg"));
        Painted(*form);
        std::printf("template_ms %.2f\n", t.nsecsElapsed() / 1e6);
        std::printf("ok %d\n", form->ViewOriginals->count() == 3 ? 1 : 0);
    } else if (kind == "compose") {
        const bool ok = form->LoadProjectFromFile(At(dir, "project.grvp"));
        Painted(*form);
        const QString out = home.path() + "/composed.jpg";
        t.start();
        const bool saved = form->SavePictureToFile(out);
        std::printf("compose_ms %.2f\n", t.nsecsElapsed() / 1e6);
        int w = 0, h = 0;
        std::printf("ok %d\n", ok && saved && imaging::PictureSize(out.toStdString(), w, h) && w == kWidth &&
                                       h == kHeight ? 1 : 0);
    }
    std::fflush(stdout);
    return 0;
}

// Starts this program as a child of the kind given and reads its figures.
std::map<std::string, double> Child(const char* kind)
{
    const Files& files = TheFiles();
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--child", kind, files.dir});
    p.waitForFinished(-1);
    std::map<std::string, double> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            out[parts[0].toStdString()] = parts[1].toDouble();
    }
    return out;
}

// Medians of the figures the children reported, for the summary.
std::map<std::string, std::vector<double>>& Figures()
{
    static std::map<std::string, std::vector<double>> f;
    return f;
}

void Keep(const std::map<std::string, double>& figures)
{
    for (const auto& [name, value] : figures)
        Figures()[name].push_back(value);
}

double Median(const char* name)
{
    std::vector<double> v = Figures()[name];
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------- benchmarks

void BM_Cat(benchmark::State& state)
{
    const Files& files = TheFiles();
    const QString project = At(files.dir, "project.grvp");
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("cat"), {project});
        p.waitForFinished(-1);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1e3);
        Figures()["cat_ms"].push_back(ms);
    }
}

void BM_OpenProject(benchmark::State& state)
{
    for (auto _ : state) {
        const auto f = Child("open");
        if (f.count("ok") == 0 || f.at("ok") != 1) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.SetIterationTime(f.at("open_ms") / 1e3);
        Keep(f);
    }
}

void BM_TemplateDrop(benchmark::State& state)
{
    for (auto _ : state) {
        const auto f = Child("template");
        if (f.count("ok") == 0 || f.at("ok") != 1) {
            state.SkipWithError("the template did not load");
            return;
        }
        state.SetIterationTime(f.at("template_ms") / 1e3);
        Keep(f);
    }
}

void BM_ComposeSave(benchmark::State& state)
{
    for (auto _ : state) {
        const auto f = Child("compose");
        if (f.count("ok") == 0 || f.at("ok") != 1) {
            state.SkipWithError("the picture was not saved");
            return;
        }
        state.SetIterationTime(f.at("compose_ms") / 1e3);
        Keep(f);
    }
}

void BM_Convert(benchmark::State& state)
{
    const Files& files = TheFiles();
    const QString program = ConvertProgram();
    if (program.isEmpty()) {
        state.SkipWithError("convert not installed (package imagemagick)");
        return;
    }
    if (files.facePlace.size() != 2) {
        state.SkipWithError("the project was not made");
        return;
    }
    const QString templ = At(files.dir, "template.jpg");
    const QString out = At(files.dir, "convert.jpg");
    const QStringList args = {
        templ, "-filter", "Triangle",
        "(", At(files.dir, "face.jpg"), "-resize", files.facePlace[0], ")", "-geometry", files.facePlace[1],
        "-composite",
        "(", templ, "(", At(files.dir, "mask.png"), "-blur", QString("0x%1").arg(kEdgeBlur * 0.1), ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite", ")",
        "-compose", "Over", "-geometry", "+0+0", "-composite", "-quality", "80", out};
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(program, args);
        p.waitForFinished(-1);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1e3);
        int w = 0, h = 0;
        if (p.exitCode() != 0 || !imaging::PictureSize(out.toStdString(), w, h) || w != kWidth || h != kHeight) {
            state.SkipWithError(("convert failed: " + p.readAllStandardError().toStdString()).c_str());
            return;
        }
        Figures()["convert_ms"].push_back(ms);
    }
}

#define REPEATED(bm) BENCHMARK(bm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)
REPEATED(BM_Cat);
REPEATED(BM_OpenProject);
REPEATED(BM_TemplateDrop);
REPEATED(BM_ComposeSave);
REPEATED(BM_Convert);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const Files& files = TheFiles();
        auto line = [](const char* what, double value, const char* unit, const QString& goal, bool met) {
            std::printf("  %-44s %9.1f %-3s  goal %-34s %s\n", what, value, unit, goal.toUtf8().constData(),
                        std::isnan(value) ? "not measured" : met ? "met" : "NOT met");
        };
        const double empty = Median("rss_empty"), open = Median("rss_open"), photos = Median("rss_photos");
        const double closed = Median("rss_closed");
        const double openLimit = 1.6 * files.projectPixelMB + empty;
        const double photosLimit = 1.6 * (files.projectPixelMB + files.photoPixelMB) + empty;
        const double cat = Median("cat_ms"), openMs = Median("open_ms"), templ = Median("template_ms");
        const double compose = Median("compose_ms"), convert = Median("convert_ms");
        std::printf("\nPhone pictures (medians of %d runs; project pixels %.0f MB, five photos %.0f MB more):\n", kRuns,
                    files.projectPixelMB, files.photoPixelMB);
        line("resident memory, empty editor", empty, "MB", "", true);
        line("resident memory, project open", open, "MB", QString("<= %1 MB").arg(openLimit, 0, 'f', 0),
             open <= openLimit);
        line("resident memory, five photos more", photos, "MB", QString("<= %1 MB").arg(photosLimit, 0, 'f', 0),
             photos <= photosLimit);
        line("resident memory, project closed again", closed, "MB", "", true);
        line("cat project > /dev/null", cat, "ms", "", true);
        line("open project until painted", openMs, "ms",
             QString("<= 3 x cat (%1 ms) and < 350 ms").arg(3 * cat, 0, 'f', 0), openMs <= 3 * cat && openMs < 350);
        line("drop template with side file until painted", templ, "ms", "< 200 ms", templ < 200);
        line("five photos dropped, each until painted", Median("photos_ms"), "ms", "", true);
        line("compose and save JPEG", compose, "ms", QString("<= 0.15 x convert (%1 ms)").arg(0.15 * convert, 0, 'f', 0),
             compose <= 0.15 * convert);
        line("convert, same composition", convert, "ms", "", true);
    }
};

} // namespace

int main(int argc, char** argv)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    SummaryReporter reporter;
    return RunBenchmarks(argc, argv, &reporter);
}
