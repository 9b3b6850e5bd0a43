// Library folders hold whatever users and other programs put there: named
// pipes (and links to them) under picture and side-file names must never be
// opened as files, and stopping the thumbnail reader must never hang.

#include "PanelFixture.h"
#include "common/StuckThumbMakers.h"

#include "documents/FileGRVT.h"
#include "documents/PictureHelpers.h"
#include "documents/Prompt.h"
#include "imaging/PictureIO.h"
#include "library/ImageReaderUnit.h"
#include "library/LibraryFiles.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using libtest::PanelTest;

namespace {

void MakeFifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
}

// Wakes a reader blocked in open() on the pipe (a writer appears and goes),
// so that a regression fails its test instead of hanging the suite.
void ReleaseFifo(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// Runs call on another thread; false when it has not returned within a few
// seconds (it is then still blocked, and pipes are released to free it).
bool ReturnsPromptly(const std::function<void()>& call, const QStringList& pipes)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    for (const QString& p : pipes)
        ReleaseFifo(p);
    done.wait();
    return false;
}

} // namespace

class HostileFileTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        lib.addCategory("feature");
        pipePicture = lib.folder("feature") + "/pipe.png";
        MakeFifo(pipePicture);
        linkPicture = lib.folder("feature") + "/link.jpg";
        ASSERT_TRUE(QFile::link(pipePicture, linkPicture));
        pictureWithPipeSide = lib.addPicture("feature", "face.png", 10, Qt::green);
        pipeSide = SideFilePath(pictureWithPipeSide);
        MakeFifo(pipeSide);
        good = lib.addPicture("feature", "good.png", 5, Qt::blue);
        lib.addPicture("Animals", "a.png", 1);
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        for (const QString& p : {pipePicture, pipeSide})
            ReleaseFifo(p);
    }

    QString pipePicture, linkPicture, pictureWithPipeSide, pipeSide, good;
};

TEST_F(HostileFileTest, PipesAreRefusedWithoutWaiting)
{
    const QStringList pipes{pipePicture, pipeSide};
    for (const QString& path : {pipePicture, linkPicture, pipeSide}) {
        SCOPED_TRACE(path.toStdString());
        bool loaded = true, sized = true, sideValid = true, sideLoaded = true;
        std::string error;
        EXPECT_TRUE(ReturnsPromptly(
            [&] {
                imaging::Layer layer;
                loaded = imaging::LoadPicture(path.toStdString(), layer, &error);
                int w = 0, h = 0;
                sized = imaging::PictureSize(path.toStdString(), w, h);
                sideValid = TFileGRVT().IsValid(path);
                sideLoaded = TFileGRVT().LoadThumb(path);
            },
            pipes));
        EXPECT_FALSE(loaded);
        EXPECT_NE(error.find("it is not a file"), std::string::npos) << error;
        EXPECT_FALSE(sized);
        EXPECT_FALSE(sideValid);
        EXPECT_FALSE(sideLoaded);
    }
    // The thumbnails of such entries are placeholders, made without waiting.
    const struct {
        QString path;
        ThumbSource source;
    } thumbs[] = {{pipePicture, ThumbSource::Corrupted},
                  {linkPicture, ThumbSource::Corrupted},
                  {pictureWithPipeSide, ThumbSource::MaskCorrupted}};
    for (const auto& t : thumbs) {
        ThumbSource source = ThumbSource::Picture;
        EXPECT_TRUE(ReturnsPromptly([&] { MakeThumb(t.path, 80, &source); }, pipes));
        EXPECT_EQ(int(source), int(t.source)) << t.path.toStdString();
    }
}

TEST_F(HostileFileTest, APanelOverPipesLoadsSwitchesAndCloses)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    ProjectDir().ShowPreviewOnHover = true;
    OpenPanel(true, true);
    ASSERT_TRUE(libtest::WaitForThumbs(grid(), 5000));
    // The real picture's thumb still arrives among the placeholders.
    const int row = grid()->Model()->RowOfPath(good);
    ASSERT_GE(row, 0);
    const QImage thumb = grid()->Model()->ThumbAt(row);
    EXPECT_EQ(thumb.pixel(thumb.width() / 2, thumb.height() / 2), QColor(Qt::blue).rgb());

    // Selecting the pipes (the hover preview tries them) shows nothing.
    for (const QString& p : {pipePicture, linkPicture, pictureWithPipeSide}) {
        grid()->SetSelectedItem(grid()->Model()->RowOfPath(p));
        EXPECT_FALSE(HoverPreviewForm && HoverPreviewForm->isVisible()) << p.toStdString();
    }
    frame->ComboBox1->setCurrentIndex(1);
    emit frame->ComboBox1->activated(1);
    ASSERT_TRUE(libtest::WaitForThumbs(grid(), 5000));
    frame.reset();
    QApplication::processEvents();
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(HostileFileTest, OnlyRegularFilesAreAddedToALibrary)
{
    // Outside the library: a pipe, a link to a device and a picture whose
    // side file is a pipe. (The device is /dev/null: a regression copies
    // nothing instead of filling the disk.)
    libtest::Library outside;
    outside.addCategory("x");
    const QString pipe = outside.folder("x") + "/pipe.jpg";
    MakeFifo(pipe);
    const QString device = outside.folder("x") + "/device.png";
    ASSERT_TRUE(QFile::link("/dev/null", device));
    const QString withPipeSide = outside.addPicture("x", "face.jpg");
    MakeFifo(SideFilePath(withPipeSide));
    const QStringList pipes{pipe, SideFilePath(withPipeSide)};

    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    OpenPanel(true, true);
    QStringList crops;
    frame->RunCropEditor = [&](const QString& p, bool) {
        crops << p;
        return 1;
    };
    const QString feature = lib.folder("feature");
    const QStringList filesBefore = QDir(feature).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const QStringList gridBefore = libtest::GridPaths(grid());
    const QString comboBefore = frame->ComboBox1->itemText(0);

    const struct {
        QString path, named;
    } cases[] = {{pipe, pipe}, {device, device}, {withPipeSide, SideFilePath(withPipeSide)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LibraryFileResult r;
        ASSERT_TRUE(ReturnsPromptly([&] { r = CopyLibraryPicture(c.path, feature); }, pipes));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(c.named) && r.error.contains("not a regular file")) << r.error.toStdString();

        prompts.shown.clear();
        frame->AddFile(c.path);
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].text.contains(c.named)) << prompts.shown[0].text.toStdString();
        EXPECT_EQ(QDir(feature).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), filesBefore);
        EXPECT_EQ(libtest::GridPaths(grid()), gridBefore);
        EXPECT_EQ(frame->ComboBox1->itemText(0), comboBefore);
    }
    EXPECT_TRUE(crops.isEmpty());
    for (const QString& p : pipes)
        ReleaseFifo(p);
}

TEST(ImageReader, AStopNeverWaitsForAReadThatHangs)
{
    // A thumb maker stuck as a read on a stalled file system would be: it
    // ignores the stop until the test lets it go.
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    libtest::ThumbMakerGuard maker([&](const QString&, const std::function<bool()>&) {
        ++started;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        QImage img(80, 80, QImage::Format_RGB32);
        img.fill(Qt::red);
        return img;
    });
    ThumbGrid grid;
    grid.Model()->Fill({"a", "b"}, QImage(80, 80, QImage::Format_RGB32));
    auto reader = std::make_unique<ImageReader>();
    reader->SetNotifyWindow(&grid);
    reader->SetFileList({"a", "b"});
    reader->start();
    while (started == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QPointer<ImageReader> stray(reader.get());

    EXPECT_FALSE(ImageReader::StopReader(std::move(reader), 50));
    // Let the stray reader finish: its thumbs reach no grid, and it goes.
    release = true;
    EXPECT_TRUE(libtest::WaitUntil([&] { return stray.isNull(); }));
    for (int row = 0; row < grid.Count(); ++row)
        EXPECT_FALSE(grid.Model()->index(row).data(ThumbModel::LoadedRole).toBool());
}

// A library on a stalled network folder: every read hangs, deaf to the stop.
// The panel's reader and three thumb makers (three Crop refreshes) are all
// asked to stop before any is waited for, and the close waits once for all
// of them, not once for each one after the other.
TEST_F(PanelTest, ClosingWaitsOnceForAllWorkersStuckInReads)
{
    constexpr int kWaitMs = 250;
    constexpr int kRefreshes = 3;
    libtest::StuckThumbMakers makers(kWaitMs);
    MakeLibrary();
    OpenPanel(false, true);
    frame->RunCropEditor = [](const QString&, bool) { return 1; };
    // The reader is stuck on as many pictures as it decodes at once.
    const int readerPictures = std::min(grid()->Count(), ImageReader::DecodeThreads());
    ASSERT_GT(readerPictures, 0);
    ASSERT_TRUE(makers.WaitForStuck(readerPictures));
    grid()->SetSelectedItem(0);
    for (int i = 0; i < kRefreshes; ++i)
        frame->Button7Click();
    ASSERT_TRUE(makers.WaitForStuck(readerPictures + kRefreshes));

    QElapsedTimer closing;
    closing.start();
    frame.reset();
    const qint64 tookMs = closing.elapsed();
    // All were asked together, not each after the wait for the one before.
    EXPECT_EQ(makers.Asked(), readerPictures + kRefreshes);
    EXPECT_LT(makers.AskSpreadMs(), kWaitMs / 2);
    // Four workers, one wait each in turn, would take four waits or more.
    EXPECT_LT(tookMs, (1 + kRefreshes) * kWaitMs);
}
