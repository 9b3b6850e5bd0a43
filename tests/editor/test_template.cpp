// Loading a template: the three bottom layers, the hole, the face kept
// across a template change, and refused files.
#include "MainRoadFixture.h"

#include "editor/PhotoEditorUnit.h"
#include "editor/SelectionView.h"
#include "views/LayerView.h"
#include "library/ImageFrameUnit.h"

#include "common/GradientLayer.h"

#include <QFile>

#include <cstdlib>

using namespace editortest;

namespace {

const QRect kHole(100, 50, 81, 101); // columns 100..180, rows 50..150

void WriteGarbage(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not what it claims to be");
}

} // namespace

TEST(Template, FirstTemplateBuildsTheThreeLayers)
{
    MainRoad e;
    TForm1& f = *e.form;
    e.Load(400, 300, kHole);

    ASSERT_EQ(e.Count(), 3);
    e.ExpectStacksInStep();
    EXPECT_TRUE(f.HasHole);
    EXPECT_EQ(f.HoleRect, (PixelBox{100, 50, 180, 150}));
    EXPECT_EQ(f.Layers[1], DefaultPhotoData());
    EXPECT_EQ(f.Layers[2].CropRect, (PixelBox{0, 0, 399, 299}));
    EXPECT_EQ(f.Layers[0], f.Layers[2]);
    EXPECT_EQ(f.GetCurrentLayerIndex(), 2);
    EXPECT_EQ(f.Header.OutputWidth, -1);
    EXPECT_EQ(f.Header.OutputHeight, -1);
    EXPECT_EQ(f.Header.FaceLayerIndex, -1);
    EXPECT_TRUE(f.Modified);
    EXPECT_TRUE(f.PhotoFrame->ButtonsEnabled());

    // The overlay shows the template with the hole cut out; the background
    // is whole; the empty slot is half-transparent blue over the template.
    const imaging::LayerStack& d = e.display();
    EXPECT_EQ(d[2].alpha.row(100)[140], 0);
    EXPECT_EQ(d[2].alpha.row(20)[20], 255);
    EXPECT_EQ(d[0].alpha.row(100)[140], 255);
    EXPECT_EQ(d[1].bitmap.row(0)[0] & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(d[1].alpha.row(0)[0], 128);
    EXPECT_EQ(d[1].displayWidth, d[2].displayWidth);
    EXPECT_EQ(d[1].displayHeight, d[2].displayHeight);
    EXPECT_EQ(QPoint(d[1].posX, d[1].posY), QPoint(d[0].posX, d[0].posY));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(d[i].locked) << i;
    // The slot itself holds nothing visible.
    EXPECT_TRUE(f.ViewOriginals->at(1).empty() || f.ViewOriginals->at(1).alpha.row(0)[0] == 0);
}

TEST(Template, WithoutSideFileThereIsNoHole)
{
    MainRoad e;
    TForm1& f = *e.form;
    // A flipped, recoloured template first: nothing of it may stay.
    e.Load(200, 100, QRect(10, 10, 20, 20), 0, true);
    f.Layers[2].Hue = 40;
    f.TemplateFrame->OnUseFile(e.Photo("plain.png", 300, 200)); // the template panel's double-click

    ASSERT_EQ(e.Count(), 3);
    EXPECT_FALSE(f.HasHole);
    EXPECT_EQ(f.HoleRect, (PixelBox{300, 200, 0, 0}));
    const PhotoData& r = f.Layers[2];
    EXPECT_EQ(r.CropRect, (PixelBox{0, 0, 299, 199}));
    EXPECT_EQ(QSize(r.Width, r.Height), QSize(300, 200));
    EXPECT_EQ(QPoint(r.X, r.Y), QPoint(0, 0));
    EXPECT_EQ(r.Angle, 0);
    EXPECT_DOUBLE_EQ(r.Aspect, 1.5);
    EXPECT_FALSE(r.FlipH);
    EXPECT_EQ(r.Hue, 0);
    EXPECT_EQ(f.ViewMasks->at(2).alpha, imaging::Plane(300, 200, 255));
    EXPECT_EQ(e.display()[2].alpha, imaging::Plane(300, 200, 255));
}

TEST(Template, HoleIsMeasuredOnTheSoftenedMaskAndFollowsTheFlip)
{
    struct Case {
        int edgeBlur;
        bool flip;
        PixelBox expected; // Left and Right are bounds when edgeBlur > 0
    };
    const Case cases[] = {
        {0, false, {10, 5, 19, 14}},
        {0, true, {80, 5, 89, 14}},
        {30, false, {10, 5, 19, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blur " << c.edgeBlur << " flip " << c.flip);
        MainRoad e;
        TForm1& f = *e.form;
        e.Load(100, 50, QRect(10, 5, 10, 10), c.edgeBlur, c.flip);
        ASSERT_TRUE(f.HasHole);
        if (c.edgeBlur == 0) {
            EXPECT_EQ(f.HoleRect, c.expected);
        } else {
            // The soft edge widens the box by a few pixels on every side.
            EXPECT_LT(f.HoleRect.Left, c.expected.Left);
            EXPECT_GE(f.HoleRect.Left, c.expected.Left - 8);
            EXPECT_GT(f.HoleRect.Right, c.expected.Right);
            EXPECT_LE(f.HoleRect.Right, c.expected.Right + 8);
            EXPECT_LT(f.HoleRect.Top, c.expected.Top);
        }
        // The box lies where the view shows the hole.
        const QRect box = f.HoleBoxInComposition();
        EXPECT_LT(e.display()[2].alpha.row(box.center().y())[box.center().x()], 128);
        EXPECT_EQ(e.display()[2].alpha.row(box.center().y())[99 - box.center().x()], 255);
    }
}

// A template cropped in its library is used as the crop shows it: at the
// crop's proportions, its pixels those of the cropped picture, and the face
// set into the hole lands on the hole the crop shows. So it is whether the
// crop editor wrote the side file now or an earlier crop left the picture's
// size in the record.
TEST(Template, ATemplateCroppedInItsLibraryIsUsedAsTheCropShowsIt)
{
    const int w = 160, h = 120;
    const QRect hole(60, 40, 30, 40);      // columns 60..89, rows 40..79
    const PixelBox crop{30, 10, 109, 109}; // 80 x 100
    enum class Made { CropEditor, StaleSize, NoSize, CropEditorAtHalf };
    const struct {
        const char* what;
        Made made;
        QSize recordSize; // the side file's record before the crop
        QSize composed;
    } cases[] = {
        {"cropped in the crop editor", Made::CropEditor, {w, h}, {80, 100}},
        {"an earlier crop left the picture's size", Made::StaleSize, {w, h}, {80, 100}},
        {"a record without a size", Made::NoSize, {0, 0}, {80, 100}},
        {"drawn at half its picture, cropped in the crop editor", Made::CropEditorAtHalf, {w / 2, h / 2}, {40, 50}},
    };
    const imaging::Layer picture = GradientLayer(w, h, 1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainRoad e;
        TForm1& f = *e.form;
        const QString path = e.Path("template.png");
        std::string error;
        ASSERT_TRUE(imaging::SavePicture(path.toStdString(), picture, &error)) << error;
        imaging::Plane mask(w, h, 255);
        for (int y = hole.top(); y <= hole.bottom(); ++y)
            for (int x = hole.left(); x <= hole.right(); ++x)
                mask.row(y)[x] = 0;
        PhotoData record = TemplateDefaultPhotoData();
        const bool editor = c.made == Made::CropEditor || c.made == Made::CropEditorAtHalf;
        record.CropRect = editor ? PixelBox{0, 0, w - 1, h - 1} : crop;
        record.Width = c.recordSize.width();
        record.Height = c.recordSize.height();
        record.EdgeBlur = 0; // a hard edge: outside the hole is the picture itself
        record.setFileName(path);
        ASSERT_TRUE(TFileGRVT().SaveToFile(SideFilePath(path), mask, record));
        if (editor) {
            TPhotoEditor cropEditor(path);
            cropEditor.ImageEn1->select(30, 10, 110, 110);
            cropEditor.ImageEn1SelectionChange();
            ASSERT_TRUE(cropEditor.Button1Click());
            TFileGRVT written;
            written.SkipThumb = true;
            ASSERT_TRUE(written.LoadFromFile(SideFilePath(path)));
            EXPECT_EQ(QSize(written.GetPhotoData().Width, written.GetPhotoData().Height), c.composed)
                << "the record's size agrees with the crop";
        }

        ASSERT_TRUE(f.LoadTemplate(path));
        e.view()->setZoom(100);
        e.view()->setScroll(0, 0);
        f.SetFaceInHole(e.Photo("face.png", 30, 40, kFaceColour));
        ASSERT_EQ(f.Header.FaceLayerIndex, 1);
        imaging::LayerStack target;
        f.ComposePicture(target);
        const imaging::Layer& composed = target.at(0);
        EXPECT_EQ(QSize(composed.width(), composed.height()), c.composed);

        // The face's box is centred on the hole's box, and shows through it.
        const QRect box = f.HoleBoxInComposition();
        const imaging::Layer& face = e.display()[1];
        EXPECT_LE(std::abs(2 * face.posX + face.displayWidth - (box.left() + box.right())), 2);
        EXPECT_LE(std::abs(2 * face.posY + face.displayHeight - (box.top() + box.bottom())), 2);
        ASSERT_TRUE(QRect(0, 0, composed.width(), composed.height()).contains(box.center()));
        EXPECT_EQ(composed.bitmap.row(box.center().y())[box.center().x()] & 0xFFFFFFu, kFaceColour & 0xFFFFFFu);
        if (c.composed != QSize(80, 100))
            continue;
        // Outside the hole the picture is the cropped template, pixel for pixel.
        const QRect holeShown = hole.translated(-crop.Left, -crop.Top).adjusted(-1, -1, 1, 1);
        int differing = 0;
        for (int y = 0; y < composed.height(); ++y)
            for (int x = 0; x < composed.width(); ++x)
                if (!holeShown.contains(x, y) &&
                    (composed.bitmap.row(y)[x] & 0xFFFFFFu) !=
                        (picture.bitmap.row(y + crop.Top)[x + crop.Left] & 0xFFFFFFu))
                    ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST(Template, ReplacingTheTemplateKeepsTheFace)
{
    enum Where { InSlot, LiftedTo5 };
    struct Case {
        Where where;
        bool newHasHole;
        int faceIndex;   // afterwards
        int countChange; // layers afterwards minus before
    };
    const Case cases[] = {
        {InSlot, true, 1, 0},
        {LiftedTo5, true, 1, -1},
        {InSlot, false, 3, 1},
        {LiftedTo5, false, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "where " << c.where << " hole " << c.newHasHole);
        MainRoad e;
        TForm1& f = *e.form;
        e.Load(400, 300, kHole);
        f.SetFaceInHole(e.Photo("face.png", 60, 80, kFaceColour));
        const QSize faceSize(e.display()[1].displayWidth, e.display()[1].displayHeight);
        if (c.where == LiftedTo5) {
            for (int k = 0; k < 3; ++k)
                f.AddPhotoAtPoint(e.Photo(QString("p%1.png").arg(k), 50, 40), 300, 200, 0, 0);
            f.SelectLayer(1);
            f.BringForward(); // to 3
            f.BringForward(); // to 4
            f.BringForward(); // to 5
            ASSERT_EQ(f.Header.FaceLayerIndex, 5);
        }
        const int before = e.Count();
        const QString next = c.newHasHole ? WriteTemplate(e.Path("next.png"), 500, 400, QRect(300, 200, 101, 51))
                                          : e.Photo("next.png", 500, 400);
        f.LoadTemplate(next);

        EXPECT_EQ(f.Header.FaceLayerIndex, c.faceIndex);
        EXPECT_EQ(e.Count() - before, c.countChange);
        e.ExpectStacksInStep();
        const imaging::Layer& face = e.display()[c.faceIndex];
        EXPECT_EQ(face.bitmap.row(face.height() / 2)[face.width() / 2] & 0xFFFFFFu, kFaceColour & 0xFFFFFFu);
        if (c.faceIndex == 1) {
            // Same size, centred on the new hole box (300..400 x 200..250).
            EXPECT_EQ(QSize(face.displayWidth, face.displayHeight), faceSize);
            EXPECT_EQ(face.posX, 300 + (100 - face.displayWidth) / 2);
            EXPECT_EQ(face.posY, 200 + (50 - face.displayHeight) / 2);
            EXPECT_EQ(face.alpha.row(face.height() / 2)[face.width() / 2], 255);
        } else {
            EXPECT_FALSE(face.locked); // an ordinary layer, moved by the pointer
            for (imaging::LayerStack* s : {&e.display(), f.ViewOriginals.get()}) {
                const imaging::Plane& slot = s->at(1).alpha;
                EXPECT_EQ(slot, imaging::Plane(slot.width(), slot.height(), 0));
            }
        }
    }
}

TEST(Template, RefusedFilesChangeNothing)
{
    // A picture that cannot be read beside a sound side file is one failure:
    // one message, not one from reading the side file and one from loading.
    enum Broken { Picture, PictureBesideSideFile, SideFile };
    struct Case {
        Broken broken;
        const char* caption;
    };
    const Case cases[] = {
        {Picture, "This file has been corrupted."},
        {PictureBesideSideFile, "This file has been corrupted."},
        {SideFile, "This mask has been corrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        MainRoad e;
        TForm1& f = *e.form;

        // Before any template: nothing is loaded.
        const QString bad = e.Path("bad.png");
        if (c.broken == Picture) {
            WriteGarbage(bad);
        } else if (c.broken == PictureBesideSideFile) {
            WriteTemplate(bad, 50, 50, QRect(10, 10, 20, 20));
            WriteGarbage(bad);
        } else {
            e.Photo("bad.png", 50, 50);
            WriteGarbage(SideFilePath(bad));
        }
        const QString shown = c.broken == SideFile ? SideFilePath(bad) : bad;
        e.prompter.shown.clear();
        f.LoadTemplate(bad);
        EXPECT_EQ(e.prompter.shown.size(), 1);
        EXPECT_FALSE(f.IsTemplateLoaded());
        EXPECT_EQ(e.Count(), 1);

        // Over a loaded template: it stays as it was.
        e.Load(400, 300, kHole);
        f.Modified = false;
        const PixelBox hole = f.HoleRect;
        const imaging::Bitmap background = e.display()[0].bitmap;
        e.prompter.shown.clear();
        f.LoadTemplate(bad);
        ASSERT_EQ(e.prompter.shown.size(), 1);
        EXPECT_EQ(e.prompter.shown[0].text, shown);
        EXPECT_EQ(e.prompter.shown[0].caption, c.caption);
        EXPECT_EQ(e.prompter.shown[0].icon, PromptIcon::Question);
        EXPECT_EQ(e.Count(), 3);
        EXPECT_EQ(f.HoleRect, hole);
        EXPECT_EQ(e.display()[0].bitmap, background);
        EXPECT_FALSE(f.Modified);

        // The same check on its own.
        e.prompter.shown.clear();
        EXPECT_FALSE(f.CheckTemplateFiles(bad));
        ASSERT_EQ(e.prompter.shown.size(), 1);
        EXPECT_EQ(e.prompter.shown[0].caption, c.caption);
    }
}

TEST(Template, CheckTemplateFilesPassesAGoodPictureSilently)
{
    MainRoad e;
    EXPECT_TRUE(e.form->CheckTemplateFiles(e.Photo("plain.png", 40, 30)));
    EXPECT_TRUE(e.form->CheckTemplateFiles(WriteTemplate(e.Path("t.png"), 40, 30, QRect(5, 5, 5, 5))));
    EXPECT_TRUE(e.prompter.shown.isEmpty());
}
