// Thumbs reach the right item: stale loads, inserted and deleted items,
// stopped readers and closed panels.

#include "PanelFixture.h"

#include "library/ImageReaderUnit.h"

#include <QComboBox>
#include <QHash>
#include <QTest>
#include <QThread>

using libtest::PanelTest;

namespace {

// One pixel is enough because the test pictures are a single colour, and the centre keeps clear of
// any edge that scaling might blend.
QRgb CentreColour(const QImage& img)
{
    return img.pixel(img.width() / 2, img.height() / 2);
}

// The longer side is already 80, the size the model stores, so the picture needs no scaling and
// its colour stays exact.
QImage Solid(QColor c)
{
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The role tells a delivered thumb from the loading picture, which a look at the image alone could
// not do reliably.
bool Loaded(ThumbGrid& grid, int row)
{
    return grid.Model()->index(row).data(ThumbModel::LoadedRole).toBool();
}

} // namespace

TEST(ThumbModel, DeliveryByGenerationAndPath)
{
    struct Case {
        const char* name;
        std::function<void(ThumbModel&)> change; // between the fill and the delivery
        int genDelta;                             // added to the current generation
        int index;
        QString path;
        int expectedRow; // the row that gets the thumb, -1 for none
    };
    // The path decides and the index is a hint. With "b" also inserted at the top, index 1 now
    // holds "a", and row 0 is a "b" that has its thumb, so the delivery goes to row 2. With "a"
    // removed, index 2 is out of range and "c" is found at row 1.
    const Case cases[] = {
        {"in place", {}, 0, 1, "b", 1},
        {"older load", {}, -1, 1, "b", -1},
        {"path not in grid", {}, 0, 1, "x", -1},
        {"inserted above", [](ThumbModel& m) { m.Insert(0, "n", Solid(Qt::black)); }, 0, 1, "b", 2},
        {"deleted above", [](ThumbModel& m) { m.Remove(0); }, 0, 1, "b", 0},
        {"same picture added above", [](ThumbModel& m) { m.Insert(0, "b", Solid(Qt::black)); }, 0, 1, "b", 2},
        {"deleted itself", [](ThumbModel& m) { m.Remove(1); }, 0, 1, "b", -1},
        {"index past the end", [](ThumbModel& m) { m.Remove(0); }, 0, 2, "c", 1},
        {"reloaded", [](ThumbModel& m) { m.Fill({"a", "b", "c"}, Solid(Qt::gray)); }, -1, 1, "b", -1},
        // A late thumb never paints over one the item already has (the
        // picture was changed and its new thumb set meanwhile).
        {"already has its thumb", [](ThumbModel& m) { m.SetThumb(1, Solid(Qt::black)); }, 0, 1, "b", -1},
        {"moved and already has its thumb",
         [](ThumbModel& m) {
             m.Insert(0, "n", Solid(Qt::black));
             m.SetThumb(2, Solid(Qt::black));
         },
         0, 1, "b", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThumbModel model;
        model.Fill({"a", "b", "c"}, Solid(Qt::gray));
        // The number is read before the change, so a case that refills the model delivers with the
        // number of an earlier load and must be refused.
        const quint64 gen = model.Generation();
        if (c.change)
            c.change(model);
        model.DeliverThumb(gen + c.genDelta, c.index, c.path, Solid(Qt::green));
        // Each row is checked, so a thumb painted in a second place fails as well. An expected row
        // of -1 equals no row and means that none may turn green.
        for (int row = 0; row < model.rowCount(); ++row) {
            const bool got = CentreColour(model.ThumbAt(row)) == QColor(Qt::green).rgb();
            EXPECT_EQ(got, row == c.expectedRow) << "row " << row;
        }
    }
    ThumbModel model;
    model.Fill({"a"}, Solid(Qt::gray));
    // Generation, index and path all match here, so the empty image is the sole reason to refuse,
    // and the item keeps its grey picture.
    model.DeliverThumb(model.Generation(), 0, "a", QImage());
    EXPECT_EQ(CentreColour(model.ThumbAt(0)), QColor(Qt::gray).rgb());
}

TEST(ThumbModel, StoresThumbsWithLongerSide80)
{
    // Small pictures are enlarged as well as large ones reduced: 20 x 10 grows fourfold to 80 x
    // 40, and the proportions are kept.
    const struct {
        QSize in, out;
    } cases[] = {{{100, 50}, {80, 40}}, {{50, 100}, {40, 80}}, {{80, 80}, {80, 80}}, {{20, 10}, {80, 40}}};
    for (const auto& c : cases) {
        QImage img(c.in, QImage::Format_RGB32);
        img.fill(Qt::blue);
        EXPECT_EQ(FitThumb(img).size(), c.out);
    }
}

// Adds to the panel fixture a record of which colour belongs to which path, so a thumb that lands
// on the wrong item can be recognised whatever row it is in.
class DeliveryTest : public PanelTest {
protected:
    // n pictures per category, each its own colour, big enough that a load
    // takes a while.
    void MakeColouredLibrary(int n)
    {
        for (const char* category : {"feature", "Animals"}) {
            for (int i = 0; i < n; ++i) {
                // The hue moves 37 degrees per picture, and Animals is shifted by 180, so the same
                // row in the two categories has opposite colours. For the counts used here no hue
                // occurs twice.
                const QColor c = QColor::fromHsv((i * 37 + (category[0] == 'A' ? 180 : 0)) % 360, 255, 200);
                const QString path = lib.folder(category) + QString("/p%1.png").arg(i, 2, 10, QChar('0'));
                lib.addCategory(category);
                libtest::WritePicture(path, 1200, 900, c);
                // File times fall as i rises, and the grid lists the newest first, so p00 takes
                // the first row.
                libtest::SetFileSecond(path, 100 - i);
                colours[path] = c.rgb();
            }
        }
    }

    // Every item that has its thumb shows its own picture's colour.
    void ExpectThumbsMatchPaths()
    {
        // Items still waiting are skipped, so this can also be called in the middle of a load.
        // Callers that need all thumbs wait for them first.
        for (int row = 0; row < grid()->Count(); ++row) {
            const QString path = grid()->Model()->PathAt(row);
            if (!Loaded(*grid(), row))
                continue;
            ASSERT_TRUE(colours.contains(path)) << path.toStdString();
            EXPECT_EQ(CentreColour(grid()->Model()->ThumbAt(row)), colours[path]) << path.toStdString();
        }
    }

    QHash<QString, QRgb> colours;
};

TEST_F(DeliveryTest, SwitchingCategoriesWhileLoadingKeepsOldThumbsOut)
{
    MakeColouredLibrary(12);
    OpenPanel(true, true);
    // Switch before the first category has finished.
    frame->ComboBox1->setCurrentIndex(1);
    // No events are processed between opening and switching, so thumbs of the first load may still
    // be on their way when the grid is refilled.
    emit frame->ComboBox1->activated(1);
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));
    for (int row = 0; row < grid()->Count(); ++row)
        EXPECT_TRUE(grid()->Model()->PathAt(row).contains("/Animals/"));
    ExpectThumbsMatchPaths();
}

TEST_F(DeliveryTest, InsertAndDeleteDuringALoad)
{
    const struct {
        const char* name;
        std::function<void(ThumbGrid&, const QString&)> change;
    } cases[] = {
        {"insert at the top",
         [](ThumbGrid& g, const QString& extra) { g.Model()->Insert(0, extra, ImageReader::MakeGridThumb(extra)); }},
        {"delete the first", [](ThumbGrid& g, const QString&) { g.Model()->Remove(0); }},
        {"delete the last", [](ThumbGrid& g, const QString&) { g.Model()->Remove(g.Count() - 1); }},
    };
    MakeColouredLibrary(10);
    const QString extra = lib.root() + "/zz.png"; // not in any category
    libtest::WritePicture(extra, 40, 30, Qt::white);
    // The extra picture lies outside the categories, so its colour is recorded by hand; otherwise
    // the path check would fail on the inserted item.
    colours[extra] = QColor(Qt::white).rgb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel(true, true);
        // The rows shift while the reader still works from its old list. After the insert at the
        // top, a thumb made for index 3 belongs to row 4.
        c.change(*grid(), extra);
        ASSERT_TRUE(libtest::WaitForThumbs(grid()));
        ExpectThumbsMatchPaths();
        frame.reset();
    }
}

TEST_F(DeliveryTest, ClosingOrStoppingWhileLoadingEndsTheReader)
{
    // The reader makes the first two thumbs at once and holds every later
    // picture until it is told to stop, so the stop lands mid-load on any
    // machine. The pictures in hand at the stop are finished and delivered.
    libtest::ThumbMakerGuard maker([](const QString& path, const std::function<bool()>& stopRequested) {
        if (!path.endsWith("/p00.png") && !path.endsWith("/p01.png")) {
            while (!stopRequested())
                QThread::msleep(1);
        }
        return ImageReader::MakeGridThumb(path);
    });
    MakeColouredLibrary(10);
    OpenPanel(true, true);
    auto loadedCount = [&] {
        int n = 0;
        for (int row = 0; row < grid()->Count(); ++row)
            n += Loaded(*grid(), row) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(libtest::WaitUntil([&] { return loadedCount() >= 2; }));
    // The wait accepts two or more, so this makes sure that it is exactly two and that the other
    // pictures are really being held.
    ASSERT_EQ(loadedCount(), 2);
    frame->StopReader();
    QApplication::processEvents();
    const int loaded = loadedCount();
    // Each decoding thread can have one picture in hand when the stop comes, so at most that many
    // are added to the first two.
    EXPECT_LE(loaded, 2 + ImageReader::DecodeThreads());
    EXPECT_LT(loaded, grid()->Count());
    ExpectThumbsMatchPaths();
    // Thumbs not yet delivered keep the loading picture.
    QTest::qWait(100);
    // A delivery arriving after the stop would raise the count during the wait.
    EXPECT_EQ(loadedCount(), loaded);

    // A panel destroyed mid-load stops its reader before its grid goes.
    frame->ComboBox1->setCurrentIndex(1);
    emit frame->ComboBox1->activated(1);
    // The thumb maker holds this second load as well, since the names are the same in both
    // categories, so the panel is destroyed with pictures still in hand.
    frame.reset();
    QTest::qWait(50);
}

TEST_F(DeliveryTest, UnreadablePicturesGetPlaceholdersAndTheRestStillArrive)
{
    lib.addCategory("feature");
    const QString broken = lib.folder("feature") + "/broken.png";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    // The times 50, 40 and 30 fix the order newest first: broken in row 0, masked in row 1 and
    // good in row 2. The masked picture's side file gets a set time too.
    libtest::SetFileSecond(broken, 50);
    const QString masked = lib.addPicture("feature", "masked.png", 40, Qt::blue);
    libtest::WriteDamagedSideFile(masked);
    libtest::SetFileSecond(SideFilePath(masked), 40);
    const QString good = lib.addPicture("feature", "good.png", 30, Qt::green);
    OpenPanel(true, true);
    ASSERT_TRUE(libtest::WaitForThumbs(grid()));
    ASSERT_EQ(grid()->Count(), 3);
    EXPECT_EQ(grid()->Model()->PathAt(2), good);
    EXPECT_EQ(CentreColour(grid()->Model()->ThumbAt(2)), QColor(Qt::green).rgb());
    // Placeholders are square, while a 40 x 30 picture would give 80 x 60, so the size alone shows
    // that no real thumb was made.
    EXPECT_EQ(grid()->Model()->ThumbAt(0).size(), QSize(80, 80));
    EXPECT_EQ(grid()->Model()->ThumbAt(1).size(), QSize(80, 80));
    // An unreadable picture and a damaged side file must look different in the grid, so the two
    // placeholders may not be the same image.
    EXPECT_NE(grid()->Model()->ThumbAt(0), grid()->Model()->ThumbAt(1));
}

TEST(ImageReader, EmptyListEndsAtOnce)
{
    ThumbGrid grid;
    int delivered = 0;
    ImageReader reader;
    QObject::connect(&reader, &ImageReader::ThumbReady, [&] { ++delivered; });
    reader.SetNotifyWindow(&grid);
    reader.start();
    // wait returns false when the time runs out, so a reader that hangs on an empty list fails
    // here after five seconds.
    ASSERT_TRUE(reader.wait(5000));
    QApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}
