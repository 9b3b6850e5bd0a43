// Composing the layers into one picture, writing it by extension, the save
// dialog's names and printing.
#include "MainRoadFixture.h"

#include "views/LayerView.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <algorithm>

using namespace editortest;

namespace {

const QRect kHole(100, 50, 81, 101); // columns 100..180, rows 50..150
const std::uint32_t kTemplate = imaging::MakePixel(200, 180, 120);
const std::uint32_t kRed = imaging::MakePixel(220, 30, 30);
const std::uint32_t kGreen = imaging::MakePixel(30, 200, 60);

std::uint32_t At(const imaging::Layer& l, int x, int y) { return l.bitmap.row(y)[x] & 0xFFFFFFu; }
std::uint32_t Rgb(std::uint32_t p) { return p & 0xFFFFFFu; }

bool Near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    return std::abs(imaging::PixelR(a) - imaging::PixelR(b)) <= tolerance &&
           std::abs(imaging::PixelG(a) - imaging::PixelG(b)) <= tolerance &&
           std::abs(imaging::PixelB(a) - imaging::PixelB(b)) <= tolerance;
}

// A photo of w x h in colour added at composition point (x, y) as its top
// left corner, at its own size.
void PhotoAt(MainRoad& e, const QString& name, std::uint32_t colour, int x, int y, int w = 50, int h = 40)
{
    TForm1& f = *e.form;
    f.AddPhotoAtPoint(e.Photo(name, w, h, colour), 100, 100, 0, 0);
    const int n = e.Count() - 1;
    f.Layers[std::size_t(n)].Width = w;
    f.Layers[std::size_t(n)].Height = h;
    f.RefreshCurrentLayer();
    e.display()[n].posX = x;
    e.display()[n].posY = y;
}

imaging::Layer Composed(TForm1& f)
{
    imaging::LayerStack target;
    target.append(Solid(5, 5, kRed)); // whatever the caller's view held goes
    f.ComposePicture(target);
    EXPECT_EQ(target.count(), 1);
    return target.at(0);
}

// Runs body on the modal dialog of type T once it is up.
template <typename T>
void WhenShown(std::function<void(T*)> body)
{
    QTimer::singleShot(0, [body] {
        for (int tries = 0; tries < 200; ++tries) {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                body(d);
                return;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ADD_FAILURE() << "no dialog came up";
    });
}

} // namespace

TEST(Compose, AnEmptySlotGivesExactlyTheTemplate)
{
    MainRoad e;
    e.Load(400, 300, kHole, 16);
    const imaging::Layer picture = Composed(*e.form);
    imaging::Layer expected = Solid(400, 300, kTemplate);
    EXPECT_EQ(picture.bitmap, expected.bitmap);
}

TEST(Compose, LayersPastTheLeftOrTopEdgeKeepTheTemplatesFrame)
{
    // Red at x -30, green at x -10 (and a photo past the bottom right), in
    // either order: the picture is the template's frame.
    for (const bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst);
        MainRoad e;
        e.Load(400, 300, kHole);
        if (redFirst) {
            PhotoAt(e, "red.png", kRed, -30, 10);
            PhotoAt(e, "green.png", kGreen, -10, 100);
        } else {
            PhotoAt(e, "green.png", kGreen, -10, 100);
            PhotoAt(e, "red.png", kRed, -30, 10);
        }
        PhotoAt(e, "blue.png", imaging::MakePixel(0, 0, 200), 380, -15);
        const imaging::Layer picture = Composed(*e.form);
        ASSERT_EQ(QSize(picture.width(), picture.height()), QSize(400, 300));
        EXPECT_EQ(At(picture, 19, 20), Rgb(kRed));
        EXPECT_EQ(At(picture, 20, 20), Rgb(kTemplate));
        EXPECT_EQ(At(picture, 39, 110), Rgb(kGreen));
        EXPECT_EQ(At(picture, 40, 110), Rgb(kTemplate));
        EXPECT_EQ(At(picture, 399, 0), Rgb(imaging::MakePixel(0, 0, 200)));
        EXPECT_EQ(At(picture, 399, 25), Rgb(kTemplate));
    }
}

// The picture every layer merged at its full extent and then cut to the
// frame gives; layer skip is left out.
imaging::Layer MergedThenCut(TForm1& f, int skip)
{
    const imaging::LayerStack& display = f.ImagePan->layers();
    imaging::LayerStack all;
    imaging::Layer work;
    for (int i = 0; i < f.ViewOriginals->count(); ++i) {
        if (i == skip)
            continue;
        imaging::Layer layer;
        const PhotoData& r = f.Layers[std::size_t(i)];
        if (r.IsText) {
            layer = display[i];
        } else {
            ApplyLayerMaskCrop(f.ViewOriginals->at(i), f.ViewFeathered->at(i), r, work);
            ApplyLayerAdjustments(work, r, layer);
        }
        layer.posX = display[i].posX;
        layer.posY = display[i].posY;
        all.append(std::move(layer));
    }
    all.remove(0); // the stack's own first, empty layer
    int left = 0, top = 0;
    imaging::Layer merged = imaging::MergeAll(all, 0xFFFFFFFFu, &left, &top);
    imaging::Crop(merged, imaging::Rect{left, top, left + display[2].width() - 1, top + display[2].height() - 1});
    return merged;
}

TEST(Compose, OnlyTheFrameIsComposedWhereverTheLayersAre)
{
    struct Case {
        const char* name;
        int x, y;
        bool farOutside; // merging it at full extent could not even be done
    };
    const Case cases[] = {
        {"inside", 40, 30, false},
        {"past the left and top", -20, -10, false},
        {"past the right and bottom", 370, 280, false},
        {"wholly outside, near", 500, -100, false},
        {"millions of pixels to the right", 3000000, 10, true},
        {"millions of pixels above", 10, -3000000, true},
        {"at the far corner", -2000000000, -2000000000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainRoad e;
        TForm1& f = *e.form;
        // Soft hole edges, so that partly transparent pixels are blended.
        e.Load(400, 300, kHole, 4);
        e.form->SetFaceInHole(e.Photo("face.png", 90, 120, kFaceColour));
        PhotoAt(e, "green.png", kGreen, 150, 120, 60, 45);
        f.Layers[std::size_t(e.Count() - 1)].Angle = 30; // turned: transparent corners
        f.RefreshCurrentLayer();
        PhotoAt(e, "red.png", kRed, c.x, c.y, 50, 40);
        const int moving = e.Count() - 1;

        const imaging::Layer picture = Composed(f);
        ASSERT_EQ(QSize(picture.width(), picture.height()), QSize(400, 300));
        // Pixel for pixel what merging everything and cutting the frame out
        // gives; a layer too far out to merge adds nothing.
        const imaging::Layer expected = MergedThenCut(f, c.farOutside ? moving : -1);
        ASSERT_EQ(QSize(expected.width(), expected.height()), QSize(400, 300));
        EXPECT_TRUE(picture.bitmap == expected.bitmap);
        // Saving and printing work on it as on any picture.
        EXPECT_TRUE(f.SavePictureToFile(e.Path("far.png")));
    }
}

TEST(Compose, TheFaceShowsOnlyThroughTheHole)
{
    MainRoad e;
    e.Load(400, 300, kHole);
    e.form->SetFaceInHole(e.Photo("face.png", 300, 300, kFaceColour)); // larger than the hole
    const imaging::Layer picture = Composed(*e.form);
    EXPECT_EQ(At(picture, 140, 100), Rgb(kFaceColour));
    EXPECT_EQ(At(picture, 95, 100), Rgb(kTemplate)); // the face lies under the overlay here
    EXPECT_EQ(At(picture, 185, 100), Rgb(kTemplate));
}

// A grid picture of cols x rows cells of 100 pixels, each cell its own colour.
std::uint32_t CellColour(int c, int r) { return imaging::MakePixel(20 + 18 * c, 20 + 25 * r, 140); }
QString WriteGrid(MainRoad& e, const QString& name, int cols, int rows)
{
    imaging::Layer grid = Solid(cols * 100, rows * 100, 0);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            grid.bitmap.row(y)[x] = CellColour(x / 100, y / 100);
    std::string error;
    EXPECT_TRUE(imaging::SavePicture(e.Path(name).toStdString(), grid, &error)) << error;
    return e.Path(name);
}

// A face drawn far larger than the template, as a face cut from a large
// photo must be to fill the hole, is drawn at the size its record says: the
// hole shows the cell placed under it, on screen, in the picture and in the
// project opened again.
TEST(Compose, AFaceFarLargerThanTheTemplateShowsTheCellPlacedUnderTheHole)
{
    MainRoad e;
    e.Load(400, 300, kHole); // the hole's centre is (140, 100)
    TForm1& f = *e.form;
    f.SetFaceInHole(WriteGrid(e, "grid.png", 12, 9));
    PhotoData& face = f.Layers[1];
    face.Width = 2400;
    face.Height = 1800;
    face.Aspect = 2400.0 / 1800;
    f.RefreshCurrentLayer();
    // Cell (7, 5), 200 x 200 as drawn, centred on the hole.
    e.display()[1].posX = 140 - (7 * 200 + 100);
    e.display()[1].posY = 100 - (5 * 200 + 100);
    auto expectCellInHole = [](TForm1& form, const char* where) {
        const imaging::Layer& shown = form.ImagePan->layers()[1];
        EXPECT_EQ(shown.width(), 2400) << where;
        EXPECT_EQ(shown.height(), 1800) << where;
        EXPECT_EQ(At(shown, 140 - shown.posX, 100 - shown.posY), Rgb(CellColour(7, 5))) << where;
        const imaging::Layer picture = Composed(form);
        for (QPoint p : {kHole.topLeft(), kHole.center(), kHole.bottomRight()})
            EXPECT_EQ(At(picture, p.x(), p.y()), Rgb(CellColour(7, 5))) << where;
    };
    expectCellInHole(f, "as made");

    ASSERT_TRUE(f.SaveProjectToFile(e.Path("grid.grvp")));
    Editor reopened;
    ASSERT_TRUE(reopened.form->LoadProjectFromFile(e.Path("grid.grvp")));
    expectCellInHole(*reopened.form, "opened again");
}

// The picture the view shows: every shown layer drawn at its place into the
// template's frame.
imaging::Layer ViewPicture(TForm1& f)
{
    const imaging::LayerStack& display = f.ImagePan->layers();
    imaging::Layer picture = Solid(display[2].width(), display[2].height(), 0xFFFFFFFFu);
    for (int i = 0; i < display.count(); ++i) {
        if (display[i].visible)
            imaging::DrawLayer(picture, display[i], display[i].posX, display[i].posY);
    }
    return picture;
}

// One rule draws every layer: after a template change the face kept from
// before is drawn as the new composition draws it, so the picture made for
// saving, export, preview and print is what the view shows.
TEST(Compose, AfterATemplateChangeThePictureIsWhatTheViewShows)
{
    const QRect smallHole(150, 90, 100, 120);
    const QRect largeHole(500, 250, 200, 300);
    struct Case {
        const char* name;
        QSize from, to;
        QRect fromHole, toHole;
        bool lift; // the face lifted above the overlay before the change
    };
    const Case cases[] = {
        {"large to small", {1200, 800}, {400, 300}, largeHole, smallHole, false},
        {"small to large", {400, 300}, {1200, 800}, smallHole, largeHole, false},
        {"to a template without a hole", {1200, 800}, {400, 300}, largeHole, QRect(), false},
        {"a lifted face back into the hole", {1200, 800}, {400, 300}, largeHole, smallHole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainRoad e;
        TForm1& f = *e.form;
        e.Load(c.from.width(), c.from.height(), c.fromHole, 0, false, "from.png");
        f.SetFaceInHole(WriteGrid(e, "grid.png", 12, 9));
        PhotoData& face = f.Layers[1];
        face.Width = 1315;
        face.Height = 985;
        face.Aspect = 1315.0 / 985;
        f.RefreshCurrentLayer();
        if (c.lift)
            f.BringForward();
        const QString to = e.Path("to.png");
        if (c.toHole.isNull())
            WritePicture(to, c.to.width(), c.to.height(), kTemplate);
        else
            WriteTemplate(to, c.to.width(), c.to.height(), c.toHole);
        ASSERT_TRUE(f.LoadTemplate(to));
        const int faceAt = c.toHole.isNull() ? 3 : 1;
        ASSERT_EQ(f.Header.FaceLayerIndex, faceAt);
        EXPECT_EQ(e.display()[faceAt].width(), 1315);
        EXPECT_EQ(Composed(f).bitmap, ViewPicture(f).bitmap);
    }
}

// Projects saved by the two releases before this one (commits 3296996 and
// c933eb8 of this repository), each beside the picture that release composed
// from it: stretched, turned, flipped and cropped photos, layers past the
// template's edges, a face in the hole, a text box larger than the template
// and a turned text. They open with no question or note and draw as they were
// made. A text layer's glyphs come from the fonts installed, so text is held
// to the box the release drew it in; every pixel outside those boxes must be
// the same.
TEST(Compose, ProjectsOfEarlierReleasesDrawAsTheyWereMade)
{
    const QString root = QStringLiteral(GRINVALE_TEST_DATA "/earlier-releases");
    for (const char* release : {"3296996", "c933eb8"}) {
        for (const char* project : {"photos", "text"}) {
            SCOPED_TRACE(testing::Message() << release << "/" << project);
            const QString base = root + "/" + release + "/" + project;
            MainRoad e;
            TForm1& f = *e.form;
            ASSERT_TRUE(f.LoadProjectFromFile(base + ".grvp"));
            for (const ScriptedPrompter::Shown& s : e.prompter.shown)
                ADD_FAILURE() << "told: " << s.caption.toStdString() << ": " << s.text.toStdString();

            // Text boxes as the release drew them: index, left, top, width, height.
            QList<QRect> textBoxes;
            int textLayers = 0;
            for (int i = 0; i < e.Count(); ++i)
                textLayers += f.Layers[std::size_t(i)].IsText ? 1 : 0;
            QFile boxes(base + ".textboxes");
            if (boxes.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : boxes.readAll().split('\n')) {
                    const QList<QByteArray> v = line.simplified().split(' ');
                    if (v.size() != 5)
                        continue;
                    const int i = v[0].toInt();
                    const QRect box(v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt());
                    ASSERT_LT(i, e.Count());
                    EXPECT_TRUE(f.Layers[std::size_t(i)].IsText) << i;
                    const imaging::Layer& shown = e.display()[i];
                    EXPECT_EQ(QRect(shown.posX, shown.posY, shown.width(), shown.height()), box) << i;
                    textBoxes << box;
                }
            }
            EXPECT_EQ(textBoxes.size(), textLayers);

            imaging::Layer made;
            std::string error;
            ASSERT_TRUE(imaging::LoadPicture((base + ".png").toStdString(), made, &error)) << error;
            const imaging::Layer picture = Composed(f);
            ASSERT_EQ(QSize(picture.width(), picture.height()), QSize(made.width(), made.height()));
            int differing = 0;
            for (int y = 0; y < made.height(); ++y)
                for (int x = 0; x < made.width(); ++x) {
                    const bool inText = std::any_of(textBoxes.begin(), textBoxes.end(),
                                                    [&](const QRect& r) { return r.contains(x, y); });
                    if (!inText && At(picture, x, y) != At(made, x, y))
                        ++differing;
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(Compose, OutputSizeOnlyWhenBothSidesAreSet)
{
    struct Case {
        int w, h;
        QSize expected;
    };
    const Case cases[] = {{80, 60, {80, 60}}, {-1, -1, {100, 100}}, {80, -1, {100, 100}}, {0, 50, {100, 100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        MainRoad e;
        e.Load(100, 100, QRect(10, 10, 20, 20));
        e.form->Header.OutputWidth = c.w;
        e.form->Header.OutputHeight = c.h;
        const imaging::Layer picture = Composed(*e.form);
        EXPECT_EQ(QSize(picture.width(), picture.height()), c.expected);
        EXPECT_TRUE(Near(At(picture, picture.width() / 2, 2), kTemplate, 2));
    }
}

TEST(Compose, TextLayersKeepTheirLookOnScreen)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);
    PhotoAt(e, "p.png", kRed, 200, 200);
    f.Layers[3].IsText = true;
    e.display()[3].bitmap.fill(kGreen); // what the screen shows, not what the record would render
    const imaging::Layer picture = Composed(f);
    EXPECT_EQ(At(picture, 220, 220), Rgb(kGreen));
}

TEST(Compose, EveryWriterRoundTrips)
{
    struct Case {
        const char* name;
        int tolerance;
    };
    const Case cases[] = {{"out.jpg", 8}, {"out.bmp", 0}, {"out.PNG", 0}, {"out.gif", 0}};
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);
    f.SetFaceInHole(e.Photo("face.png", 60, 80, kFaceColour));
    f.Modified = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = e.Path(c.name);
        ASSERT_TRUE(f.SavePictureToFile(path));
        imaging::Layer back;
        std::string error;
        ASSERT_TRUE(imaging::LoadPicture(path.toStdString(), back, &error)) << error;
        EXPECT_EQ(QSize(back.width(), back.height()), QSize(400, 300));
        EXPECT_TRUE(Near(At(back, 20, 20), kTemplate, c.tolerance));
        EXPECT_TRUE(Near(At(back, 140, 100), kFaceColour, c.tolerance));
    }
    EXPECT_TRUE(e.prompter.shown.isEmpty());
    EXPECT_FALSE(f.Modified); // the picture is not the project
}

TEST(Compose, AFailedWriteNamesTheFileAndClaimsNothing)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(100, 100, QRect(10, 10, 20, 20));
    const QString target = e.Path("old.jpg");
    WritePicture(target, 7, 7, kRed);
    const QString paths[] = {e.Path("missing/out.jpg"), e.Path("out.tif"), target + "/x.png"};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        e.prompter.shown.clear();
        EXPECT_FALSE(f.SavePictureToFile(path));
        ASSERT_EQ(e.prompter.shown.size(), 1);
        EXPECT_TRUE(e.prompter.shown[0].text.contains(path)) << e.prompter.shown[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    int w = 0, h = 0;
    ASSERT_TRUE(imaging::PictureSize(target.toStdString(), w, h));
    EXPECT_EQ(w, 7); // an existing file is not touched by a failed write
}

TEST(Compose, SaveNameRules)
{
    MainRoad e;
    TForm1& f = *e.form;
    struct Project {
        const char* file;
        const char* proposed;
    };
    const Project projects[] = {{"NewProject1.grvp", "NewProject1.jpg"},
                                {"/home/ann/parties/Party.grvp", "Party.jpg"},
                                {"C:\\Users\\ann\\Party.grvp", "Party.jpg"},
                                {"/tmp/a.b.grvp", "a.b.jpg"}};
    for (const Project& p : projects) {
        f.ProjectFileName = p.file;
        EXPECT_EQ(f.ProposedPictureName(), p.proposed) << p.file;
    }
    struct Typed {
        const char* name;
        int type;
        const char* result;
    };
    const Typed typed[] = {{"Party", 3, "Party"},          {"a.b.jpg", 3, "a.b.png"}, {"x.jpg", 2, "x.bmp"},
                           {"x.", 4, "x.gif"},             {"x.png", 1, "x.jpg"},     {"x.png", 5, "x.png"},
                           {"dir.v2/shot", 2, "dir.v2/shot"}};
    for (const Typed& t : typed)
        EXPECT_EQ(TForm1::PictureNameForType(t.name, t.type), t.result) << t.name << " type " << t.type;
}

TEST(Compose, SaveButtonAsksForANameAndWritesThePicture)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);
    const QString target = e.Path("shot.png");

    QStringList filters;
    QString proposed, afterTypeChange;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        auto* types = d->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(edit && types);
        proposed = edit->text();
        edit->setText("a.b.jpg");
        types->setCurrentIndex(2);
        emit types->activated(2);
        emit types->textActivated(types->itemText(2));
        afterTypeChange = edit->text();
        edit->setText(target);
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    });
    f.sBitBtn4Click();
    // (The dialog shows each type with single blanks.)
    EXPECT_EQ(filters, QStringList({"JPG (*.jpg)", "BMP (*.bmp)", "PNG (*.png)", "GIF (*.gif)"}));
    EXPECT_EQ(proposed, "NewProject1.jpg");
    EXPECT_EQ(afterTypeChange, "a.b.png");
    int w = 0, h = 0;
    ASSERT_TRUE(imaging::PictureSize(target.toStdString(), w, h));
    EXPECT_EQ(QSize(w, h), QSize(400, 300));

    // Cancel writes nothing.
    const int files = QDir(e.dir.path()).entryList(QDir::Files).size();
    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    f.sBitBtn4Click();
    EXPECT_EQ(QDir(e.dir.path()).entryList(QDir::Files).size(), files);
}

TEST(Compose, PrintingToAFileNeedsNoPrinter)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);
    imaging::LayerStack view;
    f.ComposePicture(view);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(e.Path("out.pdf"));
    ASSERT_TRUE(TForm1::PrintPictureOn(printer, view.at(0)));
    EXPECT_GT(QFileInfo(e.Path("out.pdf")).size(), 1000);

    // The Print button previews the composed picture on one page.
    int pages = -1;
    WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        QApplication::processEvents();
        if (auto* w = d->findChild<QPrintPreviewWidget*>())
            pages = w->pageCount();
        d->reject();
    });
    f.sBitBtn5Click();
    EXPECT_EQ(pages, 1);
}
