#pragma once
// A library panel on a temporary library, with its events recorded.

#include "LibraryFixture.h"

#include "documents/ProjectDir.h"
#include "library/ImageFrameUnit.h"
#include "library/ImageReaderUnit.h"
#include "library/ImgPreviewFormUnit.h"
#include "library/ThumbGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>

#include <memory>

namespace libtest {

// The paths of grid's items, in grid order.
inline QStringList GridPaths(const ThumbGrid* grid)
{
    QStringList paths;
    for (int i = 0; i < grid->Count(); ++i)
        paths << grid->Model()->PathAt(i);
    return paths;
}

// The texts of combo's items, in order.
inline QStringList ComboItems(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Runs the event loop until every item of grid has its real thumb.
inline bool WaitForThumbs(ThumbGrid* grid, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        bool all = true;
        for (int i = 0; i < grid->Count(); ++i)
            all = all && grid->Model()->index(i).data(ThumbModel::LoadedRole).toBool();
        if (all)
            return true;
    }
    return false;
}

// Runs the event loop until done() or ms have passed; the last done().
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return done();
}

// Replaces the reader's thumb maker for the lifetime of the guard.
class ThumbMakerGuard {
public:
    explicit ThumbMakerGuard(ImageReader::ThumbMakerFn maker) : saved_(ImageReader::ThumbMaker)
    {
        ImageReader::ThumbMaker = std::move(maker);
    }
    ~ThumbMakerGuard() { ImageReader::ThumbMaker = saved_; }

private:
    ImageReader::ThumbMakerFn saved_;
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectDir().ShowPreviewOnHover = false;
        TImageFrame::LeftButtonDown = [this] { return leftDown; };
        // Every reading is a second later unless a test holds the clock still.
        savedClock = TImageFrame::NowMs;
        TImageFrame::NowMs = [this] { return clockStill ? nowMs : (nowMs += 1000); };
    }
    void TearDown() override
    {
        frame.reset();
        CloseHoverPreview();
        TImageFrame::LeftButtonDown = [] { return false; };
        TImageFrame::NowMs = savedClock;
        ProjectDir().ShowPreviewOnHover = false;
    }

    // The library "feature" (3 pictures), "Animals" (2) and the trash.
    void MakeLibrary()
    {
        feature = {lib.addPicture("feature", "f1.png", 30), lib.addPicture("feature", "f2.png", 20),
                   lib.addPicture("feature", "f3.png", 10)};
        animals = {lib.addPicture("Animals", "a1.png", 5), lib.addPicture("Animals", "a2.png", 4)};
    }

    // Makes and opens the panel the way the editor does.
    void OpenPanel(bool templateMode, bool buttonsEnabled, int height = 654)
    {
        frame = std::make_unique<TImageFrame>();
        frame->resize(202, height);
        frame->OnUseFile = [this](const QString& p) { events << "use:" + p; };
        frame->OnAddToTemplate = [this](const QString& p) { events << "add:" + p; };
        frame->OnSetFace = [this](const QString& p) { events << "face:" + p; };
        frame->OnSetButtonEnabled = [this](bool b) { events << QString("set:%1").arg(b); };
        frame->OnEditPanelVisible = [this](bool b) { events << QString("edit:%1").arg(b); };
        frame->SetButtonsEnabled(buttonsEnabled);
        frame->OpenRoot(lib.root());
        frame->SetTemplateMode(templateMode);
        frame->show();
        QApplication::processEvents();
    }

    ThumbGrid* grid() const { return frame->ImageGroup; }

    Library lib;
    QStringList feature, animals;
    std::unique_ptr<TImageFrame> frame;
    QStringList events;
    bool leftDown = false;
    qint64 nowMs = 0;
    bool clockStill = false;
    std::function<qint64()> savedClock;
};

} // namespace libtest
