// Photo layers: fitting into the default box, the face in the hole, the
// cascade point, drops from other programs and drags from the libraries.
#include "MainRoadFixture.h"

#include "views/LayerView.h"
#include "library/ImageFrameUnit.h"
#include "library/MyDragObject.h"
#include "library/ThumbGrid.h"

#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

using namespace editortest;

namespace {

const QRect kHole(100, 50, 81, 101); // columns 100..180, rows 50..150

// The centre of a display layer in composition pixels.
QPoint Centre(const imaging::Layer& l) { return QPoint(l.posX + l.displayWidth / 2, l.posY + l.displayHeight / 2); }

// Sends a drag enter or move of mime at pos to the view; true when accepted.
bool DragOver(QWidget* view, const QMimeData* mime, QPoint pos, bool enter = false)
{
    if (enter) {
        QDragEnterEvent e(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        QApplication::sendEvent(view, &e);
        return e.isAccepted();
    }
    QDragMoveEvent e(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    e.setAccepted(false);
    QApplication::sendEvent(view, &e);
    return e.isAccepted();
}

void DropOn(QWidget* view, const QMimeData* mime, QPoint pos)
{
    DragOver(view, mime, pos, true);
    QDropEvent e(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
}

std::unique_ptr<TMyDragObject> LibraryDrag(const QString& path, bool isTemplate)
{
    auto d = std::make_unique<TMyDragObject>();
    d->FileName = path;
    d->IsTemplate = isTemplate;
    return d;
}

} // namespace

TEST(Photos, ANewPhotoFitsTheDefaultBoxAroundThePoint)
{
    struct Case {
        QSize photo;
        QSize box;     // given box; empty: the default box
        QSize size;    // record Width x Height
        QSize defaultBox;
    };
    const Case cases[] = {
        {{600, 400}, {}, {200, 133}, {200, 160}}, // base 599 x 399, landscape: the box's width
        {{400, 600}, {}, {106, 160}, {200, 160}}, // portrait: the box's height
        {{300, 300}, {}, {160, 160}, {200, 160}}, // square counts as portrait
        {{600, 400}, {90, 70}, {90, 59}, {90, 70}},
        {{3, 1000}, {}, {1, 160}, {200, 160}},    // a side never reaches 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.width() << "x" << c.photo.height());
        MainRoad e;
        TForm1& f = *e.form;
        f.LoadTemplate(e.Photo("t.png", 1000, 800, imaging::MakePixel(10, 20, 30)));
        e.view()->setZoom(100);
        e.view()->setScroll(0, 0);
        f.Modified = false;
        const QString photo = e.Photo("p.png", c.photo.width(), c.photo.height());
        const QPoint v = e.ViewPoint(300, 250);
        ASSERT_TRUE(f.AddPhotoLayer(photo, v.x(), v.y(), 0, 0, c.box.width(), c.box.height()));

        ASSERT_EQ(e.Count(), 4);
        e.ExpectStacksInStep();
        const PhotoData& r = f.Layers[3];
        EXPECT_EQ(QSize(r.Width, r.Height), c.size);
        EXPECT_EQ(QSize(f.DefaultBoxWidth, f.DefaultBoxHeight), c.defaultBox);
        EXPECT_DOUBLE_EQ(r.Aspect, double(r.Width) / r.Height);
        EXPECT_EQ(r.CropRect, (PixelBox{0, 0, c.photo.width() - 1, c.photo.height() - 1}));
        EXPECT_EQ(r.fileName(), photo);
        EXPECT_FALSE(r.IsText);
        const imaging::Layer& l = e.display()[3];
        EXPECT_EQ(QSize(l.displayWidth, l.displayHeight), c.size);
        EXPECT_LE((Centre(l) - QPoint(300, 250)).manhattanLength(), 2);
        EXPECT_FALSE(l.locked);
        EXPECT_EQ(f.GetCurrentLayerIndex(), 3);
        EXPECT_TRUE(f.DotImage[8]->isVisible());
        EXPECT_TRUE(f.Modified);
    }
}

TEST(Photos, APhotoTakesItsSideFilesMaskAndRecord)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);
    const QString photo = e.Photo("cut.png", 100, 80);
    imaging::Plane mask(100, 80, 255);
    for (int y = 0; y < 80; ++y)
        for (int x = 50; x < 100; ++x)
            mask.row(y)[x] = 0;
    PhotoData side = TemplateDefaultPhotoData();
    side.CropRect = PixelBox{0, 0, 99, 79};
    side.Brightness = 20;
    side.EdgeBlur = 0;
    TFileGRVT file;
    ASSERT_TRUE(file.SaveToFile(SideFilePath(photo), mask, side));

    f.AddPhotoAtPoint(photo, 200, 150, 0, 0);
    ASSERT_EQ(e.Count(), 4);
    EXPECT_EQ(f.ViewMasks->at(3).alpha, mask);
    EXPECT_EQ(f.ViewFeathered->at(3).alpha, mask);
    const PhotoData& r = f.Layers[3];
    EXPECT_EQ(r.Brightness, 20);
    EXPECT_EQ(QSize(r.Width, r.Height), QSize(80, 63)); // base 99 x 79 from the stored crop
    EXPECT_EQ(r.fileName(), photo);
    const imaging::Layer& l = e.display()[3];
    EXPECT_EQ(l.alpha.row(l.height() / 2)[l.width() / 4], 255);
    EXPECT_EQ(l.alpha.row(l.height() / 2)[l.width() * 3 / 4], 0);
    EXPECT_FALSE(f.SideFile);
}

TEST(Photos, RefusedPhotosAddNothing)
{
    enum Broken { NoTemplate, Picture, SideFile };
    struct Case {
        Broken broken;
        const char* caption; // empty: no message
    };
    const Case cases[] = {
        {NoTemplate, ""},
        {Picture, "This file has been corrupted."},
        {SideFile, "This mask has been corrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        MainRoad e;
        TForm1& f = *e.form;
        if (c.broken != NoTemplate)
            e.Load(400, 300, kHole);
        const int before = e.Count();
        QString photo = e.Photo("p.png", 50, 40);
        if (c.broken == Picture) {
            QFile file(photo);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a picture");
        }
        if (c.broken == SideFile) {
            QFile file(SideFilePath(photo));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a side file");
        }
        f.Modified = false;
        EXPECT_FALSE(f.AddPhotoLayer(photo, 100, 100, 0, 0, 0, 0));
        f.SetFaceInHole(photo);
        EXPECT_EQ(e.Count(), before);
        EXPECT_FALSE(f.Modified);
        EXPECT_FALSE(e.view()->paintLocked());
        if (*c.caption == 0) {
            EXPECT_TRUE(e.prompter.shown.isEmpty());
        } else {
            ASSERT_FALSE(e.prompter.shown.isEmpty());
            EXPECT_EQ(e.prompter.shown[0].caption, c.caption);
            EXPECT_EQ(e.prompter.shown[0].text, c.broken == Picture ? photo : SideFilePath(photo));
        }
    }
}

TEST(Photos, TheFaceGoesIntoTheSlotSizedToTheHole)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);
    // The photo panel's Set, then its double-click.
    for (const char* name : {"face1.png", "face2.png"}) {
        SCOPED_TRACE(name);
        const QString photo = e.Photo(name, 60, 80, kFaceColour);
        (QString(name) == "face1.png" ? f.PhotoFrame->OnSetFace : f.PhotoFrame->OnUseFile)(photo);
        ASSERT_EQ(e.Count(), 3); // the slot's content is replaced
        e.ExpectStacksInStep();
        EXPECT_EQ(f.Header.FaceLayerIndex, 1);
        EXPECT_EQ(f.GetCurrentLayerIndex(), 1);
        // Portrait: the hole box's height (its extent, 100), centred on (140, 100).
        const PhotoData& r = f.Layers[1];
        EXPECT_EQ(QSize(r.Width, r.Height), QSize(59 * 100 / 79, 100));
        EXPECT_EQ(QSize(f.DefaultBoxWidth, f.DefaultBoxHeight), QSize(80, 100));
        EXPECT_EQ(r.fileName(), e.Path(name));
        const imaging::Layer& face = e.display()[1];
        EXPECT_LE((Centre(face) - QPoint(140, 100)).manhattanLength(), 2);
        EXPECT_TRUE(face.locked);
        // The overlay stays at index 2.
        EXPECT_EQ(e.display()[2].alpha.row(100)[140], 0);
        EXPECT_EQ(f.ViewOriginals->at(2).width(), 400);
    }
}

TEST(Photos, WithoutAHoleAFaceBecomesANewLayer)
{
    MainRoad e;
    TForm1& f = *e.form;
    f.LoadTemplate(e.Photo("t.png", 400, 300, imaging::MakePixel(10, 20, 30)));
    e.view()->setZoom(100);
    e.view()->setScroll(0, 0);
    f.SetFaceInHole(e.Photo("face.png", 60, 80));
    ASSERT_EQ(e.Count(), 4);
    EXPECT_EQ(f.Header.FaceLayerIndex, -1);
    EXPECT_EQ(QSize(f.Layers[3].Width, f.Layers[3].Height), QSize(59 * 60 / 79, 60)); // the default box
    EXPECT_LE((Centre(e.display()[3]) - QPoint(100, 100)).manhattanLength(), 2);       // the cascade point
}

TEST(Photos, CascadeMovesOnOnlyWhenACentreSitsExactlyOnThePoint)
{
    struct Case {
        QSize photo;
        QPoint second; // centre of the second photo
    };
    const Case cases[] = {
        {{600, 404}, {126, 126}}, // first centre exactly on (100, 100)
        {{600, 400}, {100, 99}},  // first centre at (100, 99): the second lands on it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo.height());
        MainRoad e;
        TForm1& f = *e.form;
        f.LoadTemplate(e.Photo("t.png", 1000, 800, imaging::MakePixel(10, 20, 30)));
        e.view()->setZoom(100);
        e.view()->setScroll(0, 0);
        const QString photo = e.Photo("p.png", c.photo.width(), c.photo.height());
        f.PhotoFrame->OnAddToTemplate(photo);
        f.PhotoFrame->OnAddToTemplate(photo);
        ASSERT_EQ(e.Count(), 5);
        EXPECT_EQ(Centre(e.display()[4]), c.second);
    }
}

TEST(Photos, LibraryDropsGoIntoTheHoleOrOnTop)
{
    enum Kind { PhotoInHole, PhotoOutside, Template };
    struct Case {
        Kind kind;
        QPoint at; // composition pixels
        int count;
        int faceIndex;
    };
    const Case cases[] = {
        {PhotoInHole, {150, 120}, 3, 1},
        // The box takes its left and top edges, not its right and bottom ones.
        {PhotoInHole, {100, 50}, 3, 1},
        {PhotoInHole, {179, 149}, 3, 1},
        {PhotoOutside, {180, 120}, 4, -1},
        {PhotoOutside, {150, 150}, 4, -1},
        {PhotoOutside, {180, 150}, 4, -1},
        {PhotoOutside, {99, 120}, 4, -1},
        {PhotoOutside, {181, 120}, 4, -1},
        {PhotoOutside, {20, 20}, 4, -1},
        {Template, {20, 20}, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.at.x() << "," << c.at.y());
        MainRoad e;
        TForm1& f = *e.form;
        e.Load(400, 300, kHole);
        f.Modified = false;
        const QString file = c.kind == Template ? WriteTemplate(e.Path("t2.png"), 300, 200, QRect(10, 10, 30, 30))
                                                : e.Photo("p.png", 60, 80, kFaceColour);
        const auto drag = LibraryDrag(file, c.kind == Template);
        const QPoint pos = e.ViewPoint(c.at.x(), c.at.y());
        EXPECT_TRUE(DragOver(e.view(), drag.get(), pos, true));
        DropOn(e.view(), drag.get(), pos);

        EXPECT_EQ(e.Count(), c.count);
        EXPECT_EQ(f.Header.FaceLayerIndex, c.faceIndex);
        EXPECT_TRUE(f.Modified);
        if (c.kind == Template)
            EXPECT_EQ(f.ViewOriginals->at(0).width(), 300);
        else
            EXPECT_LE((Centre(e.display()[c.count == 3 ? 1 : 3]) - c.at).manhattanLength(), 2);
    }
}

TEST(Photos, DropsFromOtherProgramsAddPicturesStepByStep)
{
    MainRoad e;
    TForm1& f = *e.form;
    QMimeData files;
    const QString a = e.Photo("a.png", 40, 40), b = e.Photo("b.PNG", 40, 40);
    files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(e.Path("notes.txt")), QUrl::fromLocalFile(b)});

    // Without a template each picture asks for one.
    DropOn(e.view(), &files, QPoint(50, 50));
    ASSERT_EQ(e.prompter.shown.size(), 3);
    EXPECT_EQ(e.prompter.shown[0].text, "Please Set a Template first.");
    EXPECT_EQ(e.prompter.shown[0].caption, "Note");
    EXPECT_EQ(e.prompter.shown[1].text, "The format is not supported.");
    EXPECT_EQ(e.prompter.shown[2].text, "Please Set a Template first.");
    EXPECT_EQ(e.Count(), 1);

    // With one: every file moves the point on, also the refused one.
    e.Load(400, 300, kHole);
    e.prompter.shown.clear();
    EXPECT_TRUE(DragOver(e.view(), &files, e.ViewPoint(200, 200), true));
    DropOn(e.view(), &files, e.ViewPoint(200, 200));
    ASSERT_EQ(e.Count(), 5);
    ASSERT_EQ(e.prompter.shown.size(), 1);
    EXPECT_EQ(e.prompter.shown[0].text, "The format is not supported.");
    EXPECT_LE((Centre(e.display()[3]) - QPoint(200, 200)).manhattanLength(), 2);
    EXPECT_LE((Centre(e.display()[4]) - QPoint(240, 240)).manhattanLength(), 2);

    // A drag from another program that only pretends to be ours is refused.
    QMimeData foreign;
    foreign.setData(TMyDragObject::MimeType, e.Path("a.png").toUtf8());
    EXPECT_FALSE(DragOver(e.view(), &foreign, e.ViewPoint(150, 100), true));
    DropOn(e.view(), &foreign, e.ViewPoint(150, 100));
    EXPECT_EQ(e.Count(), 5);

    // A project: the save question first; Cancel skips only that file.
    const QString project = e.Path("party.grvp");
    ASSERT_TRUE(f.SaveProjectToFile(project)); // five layers
    f.SelectLayer(4);
    f.RemoveCurrentLayer();
    ASSERT_TRUE(f.Modified);
    e.prompter.shown.clear();
    e.prompter.answers = {PromptAnswer::Cancel};
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(project), QUrl::fromLocalFile(a)});
    DropOn(e.view(), &both, e.ViewPoint(100, 200));
    ASSERT_EQ(e.prompter.shown.size(), 1);
    EXPECT_EQ(e.prompter.shown[0].caption, "The project was changed.");
    EXPECT_EQ(e.Count(), 5); // the picture still came
    e.prompter.answers = {PromptAnswer::No};
    DropOn(e.view(), &both, e.ViewPoint(100, 200));
    EXPECT_EQ(e.Count(), 6); // the project's five layers, then the picture

    EXPECT_TRUE(TForm1::IsPictureFile("x.Gif") && TForm1::IsProjectFile("dir.jpg/x.GRVP"));
    EXPECT_FALSE(TForm1::IsPictureFile("x.jpeg") || TForm1::IsPictureFile("x") || TForm1::IsProjectFile("grvp"));
}

TEST(Photos, DraggingAPhotoFromTheLibraryFlashesTheHole)
{
    // The photo library holds one face before the window opens.
    QTemporaryDir dir;
    const QString category = dir.path() + "/documents/Photos/feature";
    ASSERT_TRUE(QDir().mkpath(category));
    const QString face = WritePicture(category + "/face.png", 60, 80, kFaceColour);
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    TForm1 f(TestStartup(dir));
    f.LeftButtonDown = [] { return true; };
    f.show();
    f.LoadTemplate(WriteTemplate(dir.path() + "/t.png", 400, 300, kHole));
    LayerView* view = f.ImagePan;
    view->setZoom(100);
    view->setScroll(0, 0);
    auto at = [&](int x, int y) { return QPoint(view->xBmp2Scr(x), view->yBmp2Scr(y)); };

    ThumbGrid* grid = f.PhotoFrame->ImageGroup;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000 &&
           !(grid->Count() == 1 && grid->Model()->index(0).data(ThumbModel::LoadedRole).toBool()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(grid->Count(), 1);

    QStringList seen;
    const auto savedRun = TImageFrame::RunDrag;
    const auto savedButton = TImageFrame::LeftButtonDown;
    TImageFrame::LeftButtonDown = [] { return true; };
    TImageFrame::RunDrag = [&](QDrag* drag) -> QObject* {
        const QMimeData* mime = drag->mimeData();
        DragOver(view, mime, at(20, 20), true);
        DragOver(view, mime, at(20, 20));
        seen << QString("outside flash %1").arg(f.PhotoFlashTimer1->isActive());
        seen << QString("copy cursor %1").arg(!drag->dragCursor(Qt::CopyAction).isNull());
        f.PhotoFlashTimer1Timer();
        seen << view->frameColour(LayerView::Frame::Flash).name();
        f.PhotoFlashTimer1Timer();
        seen << view->frameColour(LayerView::Frame::Flash).name();
        EXPECT_EQ(view->frameRect(LayerView::Frame::Flash), QRect(at(100, 50), at(180, 150)));
        DragOver(view, mime, at(150, 100));
        seen << QString("inside flash %1").arg(f.PhotoFlashTimer1->isActive());
        seen << QString("copy cursor %1").arg(!drag->dragCursor(Qt::CopyAction).isNull());
        seen << view->frameColour(LayerView::Frame::Hole).name();
        DropOn(view, mime, at(150, 100));
        return view;
    };
    const QPoint thumb = ThumbGrid::CellTopLeft(0) + QPoint(30, 30);
    SendMouse(grid->viewport(), QEvent::MouseButtonPress, thumb, Qt::LeftButton, Qt::LeftButton);
    SendMouse(grid->viewport(), QEvent::MouseMove, thumb + QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
    TImageFrame::RunDrag = savedRun;
    TImageFrame::LeftButtonDown = savedButton;

    EXPECT_EQ(seen, QStringList({"outside flash 1", "copy cursor 1", "#ff0000", "#ffff00", "inside flash 0",
                                 "copy cursor 0", "#00ff00"}));
    EXPECT_EQ(f.Header.FaceLayerIndex, 1);
    EXPECT_EQ(f.Layers[1].fileName(), face);
    // Once the drag is over, the next tick stops the flashing.
    f.PhotoFlashTimer1->start();
    f.PhotoFlashTimer1Timer();
    EXPECT_FALSE(f.PhotoFlashTimer1->isActive());
    EXPECT_FALSE(view->frameShown(LayerView::Frame::Flash));
    EXPECT_FALSE(view->frameShown(LayerView::Frame::Hole));
}

TEST(Photos, DraggingATemplateFlashesTheWholeView)
{
    MainRoad e;
    TForm1& f = *e.form;
    const auto drag = LibraryDrag(e.Photo("t.png", 100, 100), true);
    EXPECT_TRUE(DragOver(e.view(), drag.get(), QPoint(30, 30), true));
    EXPECT_TRUE(f.TemplateFlashTimer1->isActive());
    EXPECT_EQ(f.TemplateFlashTimer1->interval(), 350);
    // No panel is dragging: the first tick ends the flashing.
    f.TemplateFlashTimer1Timer();
    EXPECT_FALSE(f.TemplateFlashTimer1->isActive());
    EXPECT_EQ(f.TemplateFlashTag, 0);
}

// New layers stop at the project's budget of drawn pixels, as the handles
// do: with the layers drawing all but 3,400 pixels of it, a photo of 2 x 2
// drawn 60 x 60 is refused with a message and the project stays as it was,
// while a text in the default box fits (its stored layout layer earns it
// room). A template change is never refused for the budget: on a template
// too small to carry the layers, the largest are made smaller, with a note,
// so that the project opens again without a question.
TEST(Photos, NewLayersStopAtTheProjectsBudget)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);
    f.AddPhotoAtPoint(e.Photo("big.png", 10, 10), 100, 100, 0, 0);
    // Stored: the template twice (the empty face slot holds nothing) and the
    // photo, 240,100 pixels; the budget 4 x 240,100 + 30,000,000 =
    // 30,960,400; drawn: the template's 360,000 (the slot shows it) and
    // layer 3's 30,597,000.
    f.Layers[3].Width = 6510;
    f.Layers[3].Height = 4700;
    const int count = e.Count();

    const QString dot = e.Photo("dot.png", 2, 2);
    const QString claims = e.Path("claims.png");
    WriteTemplate(claims, 200, 100, QRect(50, 20, 40, 40));
    {
        // The side file's record asks for 1000 x 1000 of its 200 x 100 picture.
        TFileGRVT side;
        ASSERT_TRUE(side.LoadFromFile(SideFilePath(claims)));
        PhotoData r = side.GetPhotoData();
        r.Width = r.Height = 1000;
        ASSERT_TRUE(side.SaveToFile(SideFilePath(claims), side.GetMask(), r));
    }
    struct Case {
        const char* name;
        std::function<void()> add;
        bool added;
    };
    const Case cases[] = {
        {"a photo of 2 x 2 in the default box", [&] { f.AddPhotoAtPoint(dot, 100, 100, 0, 0); }, false},
        {"a text in the default box", [&] { f.AddTextLayer(100, 100); }, true},
        {"a text 400 wide", [&] { f.DefaultBoxWidth = 400; f.AddTextLayer(100, 100); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.prompter.shown.clear();
        c.add();
        EXPECT_EQ(e.Count(), c.added ? count + 1 : count);
        EXPECT_EQ(e.prompter.shown.isEmpty(), c.added);
        EXPECT_EQ(e.display()[2].width(), 400);
        e.ExpectStacksInStep();
        if (c.added)
            f.RemoveCurrentLayer();
    }

    // The template's record draws it 1000 x 1000 from 200 x 100: within what
    // its own pixels earn, so it is taken, and layer 3 gives way.
    e.prompter.shown.clear();
    ASSERT_TRUE(f.LoadTemplate(claims));
    EXPECT_EQ(e.display()[2].width(), 1000);
    ASSERT_EQ(e.prompter.shown.size(), 1);
    EXPECT_TRUE(e.prompter.shown[0].text.contains("made smaller"));
    EXPECT_LT(std::int64_t(f.Layers[3].Width) * f.Layers[3].Height, 30'597'000);
    EXPECT_NEAR(double(f.Layers[3].Width) / f.Layers[3].Height, 6510.0 / 4700, 0.01);
    EXPECT_EQ(e.display()[3].width(), f.Layers[3].Width);
    const QString saved = e.Path("fitted.grvp");
    ASSERT_TRUE(f.SaveProjectToFile(saved));
    e.prompter.shown.clear();
    ASSERT_TRUE(f.LoadProjectFromFile(saved));
    EXPECT_TRUE(e.prompter.shown.isEmpty());

}
