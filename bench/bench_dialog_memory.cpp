// Peak memory of the two layer dialogs on a 4000 x 3000 library template
// (JPEG with a side file), measured as the process's peak resident size
// (VmHWM, reset before each run through /proc/self/clear_refs) over its
// resident size before the dialog opened. One picture's worth is
// 4000 x 3000 x 4 bytes (48 MB).
//
// crop editor: opened in file mode, shown, turned a quarter, OK (the
//   picture and its side file written), closed.
// mask editor: opened in file mode, shown, one brush click, Save, closed.
//
//   QT_QPA_PLATFORM=offscreen bench_dialog_memory
#include "BenchSupport.h"

#include "editor/MaskEditorUnit.h"
#include "editor/PhotoEditorUnit.h"
#include "imaging/PictureIO.h"
#include "views/LayerView.h"

#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kPictureMB = kWidth * double(kHeight) * 4 / (1024.0 * 1024.0);
constexpr int kRuns = 3;
const QRect kHole(1500, 600, 1000, 1300);

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The peak over the resident size before run, in MB.
double PeakOver(const std::function<void()>& run)
{
    Settle();
    const double before = ProcStatusMB("VmRSS:");
    if (!ResetResidentPeak())
        return -1;
    run();
    Settle();
    return ProcStatusMB("VmHWM:") - before;
}

void Click(LayerView* v, QPoint pos)
{
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, QPointF(pos), QPointF(v->mapToGlobal(pos)), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }
}

void Report(const char* what, std::vector<double> peaks)
{
    std::sort(peaks.begin(), peaks.end());
    const double median = peaks[peaks.size() / 2];
    std::printf("%-12s peak over the working set: %6.0f MB = %4.1f pictures (median of %zu)\n", what, median,
                median / kPictureMB, peaks.size());
}

} // namespace

int main(int argc, char** argv)
{
    PrepareEditorBenchmark();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString original = dir.filePath("original.jpg");
    const QString picture = dir.filePath("Big.jpg");
    if (!imaging::SavePicture(original.toStdString(), BenchPhoto(kWidth, kHeight, 1))) {
        std::fprintf(stderr, "cannot write the test picture\n");
        return 1;
    }
    WriteTemplateSideFile(original, kWidth, kHeight, kHole, 16, dir.filePath("mask.png"));
    const QString originalSide = SideFilePath(original);
    auto freshTemplate = [&] {
        QFile::remove(picture);
        QFile::remove(SideFilePath(picture));
        QFile::copy(original, picture);
        QFile::copy(originalSide, SideFilePath(picture));
    };

    std::vector<double> crop, mask;
    for (int run = 0; run < kRuns; ++run) {
        freshTemplate();
        crop.push_back(PeakOver([&] {
            TPhotoEditor e(picture);
            e.resize(1000, 700);
            e.show();
            Settle();
            e.Rotate(-90);
            Settle();
            if (!e.Button1Click())
                std::fprintf(stderr, "crop editor: OK failed\n");
        }));
        freshTemplate();
        mask.push_back(PeakOver([&] {
            TMaskEditor e(picture);
            e.resize(1400, 900);
            e.show();
            Settle();
            e.Timer1Timer();
            LayerView* v = e.View();
            Click(v, v->rect().center());
            Settle();
            e.Button1Click(1);
        }));
    }
    Report("crop editor", crop);
    Report("mask editor", mask);
    return 0;
}
