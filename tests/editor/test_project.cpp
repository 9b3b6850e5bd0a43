// The project lifecycle: the save question before anything replaces the open
// project, saving and reading a whole project, refused files.
#include "ProjectFixture.h"

#include "documents/FileGRVP.h"
#include "documents/LayerRender.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace editortest;

namespace {

enum class Op { Close, New, Open, CloseWindow, SecondStart, CommandLine, Wizard };

const char* OpName(Op op)
{
    switch (op) {
    case Op::Close: return "Close";
    case Op::New: return "New";
    case Op::Open: return "Open";
    case Op::CloseWindow: return "CloseWindow";
    case Op::SecondStart: return "SecondStart";
    case Op::CommandLine: return "CommandLine";
    case Op::Wizard: return "Wizard";
    }
    return "";
}

// One copy of each picture the editor's views hold.
struct HeldPictures {
    std::vector<imaging::Bitmap> bitmaps;
    std::vector<imaging::Plane> planes;
    std::size_t bytes() const
    {
        std::size_t n = 0;
        for (const imaging::Bitmap& b : bitmaps)
            n += b.buffer().size();
        for (const imaging::Plane& p : planes)
            n += p.buffer().size();
        return n;
    }
};

HeldPictures PicturesHeld(TForm1& f)
{
    HeldPictures held;
    for (const imaging::LayerStack* s :
         {f.ViewOriginals.get(), f.ViewMasks.get(), f.ViewFeathered.get(), f.ViewWork.get(), &f.Display()})
        for (const imaging::Layer& l : s->layers()) {
            if (std::none_of(held.bitmaps.begin(), held.bitmaps.end(),
                             [&](auto& b) { return b.sharesPixelsWith(l.bitmap); }))
                held.bitmaps.push_back(l.bitmap);
            if (std::none_of(held.planes.begin(), held.planes.end(),
                             [&](auto& p) { return p.sharesPixelsWith(l.alpha); }))
                held.planes.push_back(l.alpha);
        }
    return held;
}

// A 40 x 30 template and layers of one pixel (photos or texts), each asking
// to be drawn side x side.
bool WriteDotsProject(const QString& path, int layers, bool text, std::int32_t side)
{
    imaging::LayerStack originals;
    std::vector<PhotoData> records(3, DefaultPhotoData());
    originals[0] = Solid(40, 30, 0);
    for (int i = 1; i < 3; ++i)
        originals.append(Solid(40, 30, 0));
    PhotoData dot = DefaultPhotoData();
    dot.Width = dot.Height = side;
    dot.IsText = text;
    for (int i = 0; i < layers; ++i) {
        originals.append(Solid(1, 1, 0));
        records.push_back(dot);
    }
    TFileGRVP writer;
    return writer.SaveToFile(path, originals, originals, records, ProjectHeader{});
}

int Opaque(const imaging::Plane& p)
{
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            n += p.row(y)[x] == 255;
    return n;
}

} // namespace

// Whatever replaces the open project asks first when it was changed; Yes
// saves, and a save that is cancelled or fails stops everything.
TEST(ProjectLifecycle, SaveQuestionDecidesWhetherTheProjectIsReplaced)
{
    enum class Name { Unnamed, Named, Unwritable };
    struct State {
        const char* what;
        Name name;
        bool modified;
        PromptAnswer answer;
        bool saveDialogGivesName; // unnamed projects only
        bool goesOn;
        bool saved;
    };
    const State states[] = {
        {"unchanged", Name::Named, false, PromptAnswer::Cancel, false, true, false},
        {"No", Name::Named, true, PromptAnswer::No, false, true, false},
        {"Cancel", Name::Named, true, PromptAnswer::Cancel, false, false, false},
        {"Yes, saved", Name::Named, true, PromptAnswer::Yes, false, true, true},
        {"Yes, write fails", Name::Unwritable, true, PromptAnswer::Yes, false, false, false},
        {"Yes, unnamed, name dialog cancelled", Name::Unnamed, true, PromptAnswer::Yes, false, false, false},
        {"Yes, unnamed, saved under a new name", Name::Unnamed, true, PromptAnswer::Yes, true, true, true},
    };
    for (Op op : {Op::Close, Op::New, Op::Open, Op::CloseWindow, Op::SecondStart, Op::CommandLine, Op::Wizard}) {
        for (const State& s : states) {
            SCOPED_TRACE(testing::Message() << OpName(op) << ": " << s.what);
            Projects e;
            TForm1& f = *e.form;
            e.Compose();
            const QString other = e.Path("other.grvp");
            ASSERT_TRUE(f.SaveProjectToFile(other));
            QString current = e.Path("current.grvp");
            if (s.name == Name::Named) {
                ASSERT_TRUE(f.SaveProjectToFile(current));
                QFile::remove(current); // so that a save shows
            }
            else if (s.name == Name::Unnamed)
                current = "NewProject1.grvp";
            else
                current = e.Path("missing-folder/current.grvp");
            f.ProjectFileName = current;
            f.Modified = false;
            if (s.modified)
                f.SetModified();
            const QString caption = f.windowTitle();
            const int layers = e.Count();
            const QString newName = e.Path("named-now.grvp");
            e.prompter.answers = {s.answer};
            if (op == Op::Open)
                e.dialogAnswers.push_back(other);
            if (s.saveDialogGivesName)
                e.dialogAnswers.push_back(newName);
            e.menu->RecentList->Clear();

            bool closed = false;
            switch (op) {
            case Op::Close: f.CloseProject(); break;
            case Op::New: f.NewProject(); break;
            case Op::Open: f.OpenProjectDialog(); break;
            case Op::CloseWindow: closed = f.close(); break;
            case Op::SecondStart: f.WMCopyData("\"" + other + "\""); break;
            case Op::CommandLine:
                // The project named at start-up, after the start-up wizard.
                CommandLine = "\"" + other + "\"";
                f.ProjectOpenTimerTimer();
                CommandLine.clear();
                break;
            case Op::Wizard: f.RunWizard(); break;
            }

            const QString savedAt = s.name == Name::Unnamed ? newName : current;
            EXPECT_EQ(e.Questions(), s.modified ? QStringList{"Save changes to the project file " +
                                                              QFileInfo(current).fileName() + " ?"}
                                                : QStringList());
            EXPECT_EQ(QFileInfo::exists(savedAt), s.saved);
            if (s.name == Name::Unnamed && s.answer == PromptAnswer::Yes) {
                ASSERT_FALSE(e.dialogs.isEmpty());
                EXPECT_EQ(e.dialogs.last(), "save:NewProject1.grvp");
            }
            if (s.name == Name::Unwritable) {
                EXPECT_TRUE(e.Told("Unable to write to " + current));
                EXPECT_FALSE(e.Recent().contains(current));
            }
            if (s.saved) {
                EXPECT_TRUE(e.Recent().contains(savedAt));
            }

            if (!s.goesOn) {
                EXPECT_EQ(f.ProjectFileName, current);
                EXPECT_TRUE(f.Modified);
                EXPECT_EQ(f.windowTitle(), caption);
                EXPECT_EQ(e.Count(), layers);
                EXPECT_FALSE(closed);
                EXPECT_EQ(e.modalRuns, 0);
                continue;
            }
            switch (op) {
            case Op::Close:
            case Op::New:
            case Op::Wizard:
                EXPECT_FALSE(f.IsTemplateLoaded());
                EXPECT_EQ(f.windowTitle(), "Grinvale");
                EXPECT_EQ(f.ProjectFileName, "NewProject1.grvp");
                EXPECT_EQ(e.display().count(), 1);
                // New shows the welcome picture, Close a blank view.
                EXPECT_EQ(e.display()[0].empty(), op == Op::Close);
                EXPECT_EQ(e.modalRuns, op == Op::Wizard ? 1 : 0);
                break;
            case Op::Open:
            case Op::SecondStart:
            case Op::CommandLine:
                EXPECT_EQ(f.ProjectFileName, other);
                EXPECT_EQ(f.windowTitle(), "Grinvale - other.grvp");
                EXPECT_EQ(e.Recent().value(0), other);
                break;
            case Op::CloseWindow: EXPECT_TRUE(closed); break;
            }
            // Closing the window without saving leaves the flag as it was.
            EXPECT_EQ(f.Modified, op == Op::CloseWindow && s.modified && !s.saved);
            if (op == Op::Open) { // the file is chosen before the question
                EXPECT_EQ(e.dialogs.value(0), "open:");
            }
        }
    }
}

TEST(ProjectLifecycle, CaptionFollowsNameAndChanges)
{
    Projects e;
    TForm1& f = *e.form;
    EXPECT_EQ(f.windowTitle(), "Grinvale");
    e.Compose();
    f.Modified = false;
    f.UpdateCaption();
    EXPECT_EQ(f.windowTitle(), "Grinvale - NewProject1.grvp");
    f.SetModified();
    EXPECT_EQ(f.windowTitle(), "Grinvale - NewProject1.grvp *");
    // A project saved as NewProject1.grvp in a folder counts as named.
    const QString path = e.Path("NewProject1.grvp");
    e.dialogAnswers = {path};
    ASSERT_TRUE(f.SaveProject());
    EXPECT_EQ(f.windowTitle(), "Grinvale - NewProject1.grvp");
    f.SetModified();
    ASSERT_TRUE(f.SaveProject());
    EXPECT_EQ(e.dialogs.size(), 1); // the second save asked for no name
    EXPECT_EQ(f.windowTitle(), "Grinvale - NewProject1.grvp");
}

// Save, close and open again: every view, record and the header come back.
TEST(ProjectLifecycle, SaveCloseAndReopenRestoresTheComposition)
{
    for (bool faceInSlot : {true, false}) {
        SCOPED_TRACE(faceInSlot ? "face in the slot" : "empty slot");
        Projects e;
        TForm1& f = *e.form;
        e.Load(300, 200, QRect(100, 50, 60, 80), 10);
        if (faceInSlot)
            f.SetFaceInHole(e.Photo("face.png", 50, 70, kFaceColour));
        f.AddPhotoAtPoint(e.Photo("photo.png", 80, 60), 60, 60, 0, 0);
        e.display().currentLayer().posX += 17; // moved by the pointer only
        f.AddTextLayer(200, 150);
        f.Layers.back().TextInfo.setText(QStringLiteral("Two words"));
        f.Layers.back().Angle = 30;
        f.RefreshCurrentLayer();
        f.Header.OutputWidth = 0;
        f.Header.OutputHeight = 480;
        f.SetModified();

        struct Shown {
            int x, y, w, h, opaque;
        };
        auto shown = [&] {
            std::vector<Shown> v;
            for (int i = 0; i < e.Count(); ++i) {
                const imaging::Layer& l = e.display()[i];
                v.push_back({l.posX, l.posY, l.displayWidth, l.displayHeight, Opaque(l.alpha)});
            }
            return v;
        };
        const std::vector<Shown> before = shown();
        const PixelBox hole = f.HoleRect;
        const int face = f.Header.FaceLayerIndex;

        const QString path = e.Path("round.grvp");
        ASSERT_TRUE(f.SaveProjectToFile(path));
        std::vector<PhotoData> records = f.Layers;
        ASSERT_TRUE(f.CloseProject());
        ASSERT_FALSE(f.IsTemplateLoaded());
        ASSERT_TRUE(f.LoadProjectFromFile(path));

        e.ExpectStacksInStep();
        ASSERT_EQ(e.Count(), int(before.size()));
        EXPECT_TRUE(f.Layers == records);
        const std::vector<Shown> after = shown();
        for (int i = 0; i < e.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].x, before[i].x);
            EXPECT_EQ(after[i].y, before[i].y);
            EXPECT_EQ(after[i].w, before[i].w);
            EXPECT_EQ(after[i].h, before[i].h);
            EXPECT_EQ(after[i].opaque, before[i].opaque);
            EXPECT_EQ(e.display()[i].locked, i < 3);
        }
        EXPECT_GT(after.back().opaque, 0); // the text is drawn again
        EXPECT_TRUE(f.HasHole);
        EXPECT_EQ(f.HoleRect, hole);
        EXPECT_EQ(f.Header.FaceLayerIndex, face);
        EXPECT_EQ(f.Header.OutputWidth, -1);
        EXPECT_EQ(f.Header.OutputHeight, 480);
        EXPECT_EQ(f.GetCurrentLayerIndex(), 2);
        EXPECT_FALSE(f.Modified);
        EXPECT_EQ(f.windowTitle(), "Grinvale - round.grvp");
        EXPECT_EQ(e.Recent().value(0), path);
        if (!faceInSlot) {
            // The empty slot shows the half-transparent placeholder over the
            // template; the stored layer stays transparent.
            const imaging::Layer& slot = e.display()[1];
            EXPECT_EQ(slot.displayWidth, e.display()[2].displayWidth);
            EXPECT_EQ(slot.displayHeight, e.display()[2].displayHeight);
            EXPECT_EQ(slot.alpha.row(0)[0], 128);
            EXPECT_EQ(Opaque(f.ViewOriginals->at(1).alpha), 0);
        }
    }
}

// Closing lets go of every picture of the project: the views, and the work
// copy of the layer last selected, hold none of its pixels afterwards, so
// the memory can go back to the system.
TEST(ProjectLifecycle, ClosingHoldsNoPictureOfTheProject)
{
    Projects e;
    TForm1& f = *e.form;
    e.Load(300, 200, QRect(100, 50, 60, 80), 10);
    f.SetFaceInHole(e.Photo("face.png", 50, 70, kFaceColour));
    f.AddPhotoAtPoint(e.Photo("photo.png", 80, 60), 60, 60, 0, 0);
    f.SelectLayer(3);
    const HeldPictures held = PicturesHeld(f);
    f.Modified = false;
    ASSERT_TRUE(f.CloseProject());
    for (std::size_t i = 0; i < held.bitmaps.size(); ++i)
        EXPECT_FALSE(held.bitmaps[i].buffer().isShared()) << "bitmap " << i;
    for (std::size_t i = 0; i < held.planes.size(); ++i)
        EXPECT_FALSE(held.planes[i].buffer().isShared()) << "plane " << i;
}

TEST(ProjectLifecycle, RefusedFileIsReportedAndTheProjectStays)
{
    Projects e;
    TForm1& f = *e.form;
    e.Compose();
    const QString good = e.Path("good.grvp");
    ASSERT_TRUE(f.SaveProjectToFile(good));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    // Two layers: a valid file, but no template with its slot and overlay.
    const QString twoLayers = e.Path("two.grvp");
    {
        imaging::LayerStack originals, masks;
        originals[0] = Solid(10, 10, 0);
        originals.append(Solid(10, 10, 0));
        masks = originals;
        TFileGRVP writer;
        ASSERT_TRUE(writer.SaveToFile(twoLayers, originals, masks, {DefaultPhotoData(), DefaultPhotoData()},
                                      ProjectHeader{}));
    }
    // Three hundred layers of one pixel, each drawn at 800 x 800: far more
    // than the project may draw for the pixels it stores.
    const QString claims = e.Path("claims.grvp");
    ASSERT_TRUE(WriteDotsProject(claims, 300, false, 800));
    struct Case {
        const char* name;
        QByteArray content; // empty: no file
    };
    const Case cases[] = {
        {"missing.grvp", {}},
        {"garbage.grvp", QByteArray(6000, 'x')},
        {"truncated.grvp", bytes.left(bytes.size() - 100)},
    };
    QStringList paths{twoLayers, claims};
    for (const Case& c : cases) {
        const QString path = e.Path(c.name);
        if (!c.content.isEmpty()) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        paths << path;
    }
    f.SetModified();
    const int layers = e.Count();
    const QStringList recent = e.Recent();
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        e.prompter.shown.clear();
        EXPECT_FALSE(f.LoadProjectFromFile(path));
        // The small file whose layers draw far past what it stores asks
        // first; the unanswered question is a No, with nothing more to tell.
        EXPECT_EQ(e.Told(path), path != claims);
        EXPECT_EQ(e.Told("Open it anyway?"), path == claims);
        EXPECT_EQ(e.Told("\"claims.grvp\" needs about"), path == claims);
        EXPECT_EQ(e.Count(), layers);
        e.ExpectStacksInStep();
        EXPECT_EQ(f.ProjectFileName, good);
        EXPECT_TRUE(f.Modified);
        EXPECT_EQ(e.Recent(), recent);
    }
}


// A file whose layers draw far past what it stores states, before it opens,
// about the memory the open then takes: the layers as they are drawn, within
// a layer's caps, each drawn picture with its alpha, and no work copy for a
// layer that is not turned.
TEST(ProjectLifecycle, TheQuestionStatesWhatTheOpenHolds)
{
    const struct {
        const char* name;
        int layers;
        bool text;
        std::int32_t side;
    } cases[] = {
        {"one dot asking for 6000 x 6000", 1, false, 6000},
        {"one text asking for 6000 x 6000", 1, true, 6000},
        {"twelve dots asking for 1800 x 1800", 12, false, 1800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Projects e;
        TForm1& f = *e.form;
        const QString path = e.Path("claims.grvp");
        ASSERT_TRUE(WriteDotsProject(path, c.layers, c.text, c.side));
        e.prompter.answers = {PromptAnswer::Yes};
        ASSERT_TRUE(f.LoadProjectFromFile(path));
        ASSERT_FALSE(e.prompter.shown.isEmpty());
        const QRegularExpressionMatch said =
            QRegularExpression(QStringLiteral("^\"claims.grvp\" needs about (\\d+) MB of memory to open"))
                .match(e.prompter.shown[0].text);
        ASSERT_TRUE(said.hasMatch()) << e.prompter.shown[0].text.toStdString();
        const double saidBytes = said.captured(1).toDouble() * 1024 * 1024;
        const double held = double(PicturesHeld(f).bytes());
        EXPECT_GT(saidBytes, 0.75 * held);
        EXPECT_LT(saidBytes, 1.25 * held);
    }
}
