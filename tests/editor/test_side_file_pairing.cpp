// Which side file a picture reads and writes: pictures of one base name
// share a side file name, but only the picture a side file belongs to shows
// its thumb and hole, loads with its mask and record, and may overwrite it.
// Every reader and writer is run over one folder holding the cases.

#include "MainRoadFixture.h"

#include "documents/FileGRVT.h"
#include "documents/FolderSnapshot.h"
#include "documents/PictureHelpers.h"
#include "documents/Prompt.h"
#include "editor/MainWindowWizardHost.h"
#include "editor/MaskEditorPlanes.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/SelectionView.h"
#include "imaging/PictureIO.h"
#include "library/ImageFrameUnit.h"
#include "output/WizardFormUnit.h"
#include "output/WizardWalk.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace editortest;

namespace {

struct PictureFile {
    const char* name;
    int w, h;
    std::uint32_t colour;
    // The record name of its side file (written beside it under its own
    // base name), or nullptr for none.
    const char* sideNames;
};

// cat.jpg and cat.png share cat.grvt, which names cat.jpg. dog.png stands
// alone beside a side file naming a dog.jpg that is gone. "x copy of 1.png"
// is a renamed copy whose side file still names x.png, beside x.png with its
// own side file and a plain "x copy of 1.jpg".
const PictureFile kFolder[] = {
    {"cat.jpg", 300, 200, imaging::MakePixel(240, 160, 20), "cat.jpg"},
    {"cat.png", 200, 300, imaging::MakePixel(20, 140, 30), nullptr},
    {"dog.png", 200, 100, imaging::MakePixel(200, 40, 200), "dog.jpg"},
    {"x.png", 60, 120, imaging::MakePixel(30, 30, 220), "x.png"},
    {"x copy of 1.png", 120, 60, imaging::MakePixel(220, 220, 40), "x.png"},
    {"x copy of 1.jpg", 90, 90, imaging::MakePixel(120, 120, 120), nullptr},
};

// A side file's crop: one pixel in from every edge, so a load shows whether
// the record was taken.
PixelBox SideCrop(int w, int h) { return PixelBox{1, 1, w - 2, h - 2}; }

void Populate(const QString& folder)
{
    for (const PictureFile& p : kFolder) {
        const QString path = folder + "/" + p.name;
        WritePicture(path, p.w, p.h, p.colour);
        if (!p.sideNames)
            continue;
        imaging::Plane mask(p.w, p.h, 255);
        for (int y = p.h / 3; y < 2 * p.h / 3; ++y)
            for (int x = p.w / 3; x < 2 * p.w / 3; ++x)
                mask.row(y)[x] = 0;
        PhotoData record = TemplateDefaultPhotoData();
        record.Width = p.w;
        record.Height = p.h;
        record.Aspect = double(p.w) / p.h;
        record.CropRect = SideCrop(p.w, p.h);
        record.setFileName(folder + "/" + p.sideNames);
        ASSERT_TRUE(TFileGRVT().WriteToFile(SideFilePath(path), mask, record));
    }
}

QMap<QString, QByteArray> Contents(const QString& folder)
{
    QMap<QString, QByteArray> all;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder + "/" + name);
        all[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }
    return all;
}

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 16)
            return false;
    }
    return true;
}

struct Row {
    const char* picture;
    bool owns;           // the side file of its base name is its own
    const char* owner;   // else: the picture a refusal names
};

const Row kRows[] = {
    {"cat.jpg", true, nullptr},
    {"cat.png", false, "cat.jpg"},
    {"dog.png", true, nullptr},
    {"x.png", true, nullptr},
    {"x copy of 1.png", true, nullptr},
    {"x copy of 1.jpg", false, "x copy of 1.png"},
};

const PictureFile& FileOf(const Row& row)
{
    for (const PictureFile& p : kFolder) {
        if (QString(p.name) == row.picture)
            return p;
    }
    std::abort();
}

// The crop a reader opens the picture with: its side file's, else the
// whole picture.
PixelBox OpenedCrop(const Row& row, const PictureFile& p)
{
    return row.owns ? SideCrop(p.w, p.h) : PixelBox{0, 0, p.w - 1, p.h - 1};
}

} // namespace

TEST(SideFilePairing, ThumbsShowEachPictureWithItsOwnSideFileOnly)
{
    QTemporaryDir dir;
    Populate(dir.path());
    // Asked one picture at a time, and as a listing asks, of one snapshot
    // of the folder.
    const FolderSnapshot snapshot(dir.path());
    for (const Row& row : kRows) {
        for (const FolderSnapshot* folder : {static_cast<const FolderSnapshot*>(nullptr), &snapshot}) {
            SCOPED_TRACE(testing::Message() << row.picture << (folder ? " from the snapshot" : ""));
            const PictureFile& p = FileOf(row);
            const QString path = dir.path() + "/" + row.picture;
            EXPECT_EQ(OwnedSideFile(path, folder).isEmpty(), !row.owns);
            ThumbSource source = ThumbSource::NotFound;
            const imaging::Bitmap thumb = MakeThumb(path, 0, &source, folder);
            ASSERT_FALSE(thumb.empty());
            if (row.owns) {
                // Made from this picture (its proportions, its colour) with the hole.
                EXPECT_EQ(source, ThumbSource::SideFile);
                EXPECT_EQ(thumb.width() > thumb.height(), p.w > p.h);
                EXPECT_EQ(std::max(thumb.width(), thumb.height()), 100);
                EXPECT_TRUE(Near(thumb.row(1)[1], p.colour));
                EXPECT_FALSE(Near(thumb.row(thumb.height() / 2)[thumb.width() / 2], p.colour)) << "the hole shows";
            } else {
                // The picture itself, whole: no other picture's crop or hole.
                EXPECT_EQ(source, ThumbSource::Picture);
                EXPECT_EQ(QSize(thumb.width(), thumb.height()), QSize(p.w, p.h));
                EXPECT_TRUE(Near(thumb.row(p.h / 2)[p.w / 2], p.colour));
            }
        }
    }
}

TEST(SideFilePairing, TemplatesLoadWithTheirOwnSideFileOnly)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.picture);
        const PictureFile& p = FileOf(row);
        MainRoad e;
        Populate(e.dir.path());
        const QString path = e.Path(row.picture);
        ASSERT_TRUE(e.form->LoadTemplate(path));
        TForm1& f = *e.form;
        EXPECT_EQ(f.HasHole, row.owns);
        EXPECT_EQ(QSize(f.ViewOriginals->at(2).width(), f.ViewOriginals->at(2).height()), QSize(p.w, p.h));
        EXPECT_EQ(f.Layers[2].CropRect, OpenedCrop(row, p));
        EXPECT_TRUE(e.prompter.shown.isEmpty());
    }
}

TEST(SideFilePairing, EditorsNeverReadNorOverwriteAnotherPicturesSideFile)
{
    for (const Row& row : kRows) {
        for (const bool turn : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.picture << (turn ? " turned" : ""));
            const PictureFile& p = FileOf(row);
            QTemporaryDir dir;
            Populate(dir.path());
            const QString path = dir.path() + "/" + row.picture;
            const QString side = SideFilePath(path);
            const QMap<QString, QByteArray> before = Contents(dir.path());
            ScriptedPrompter prompter;
            PrompterGuard guard(&prompter);
            {
                TPhotoEditor e(path);
                EXPECT_EQ(e.WorkRecord.CropRect, OpenedCrop(row, p));
                e.ImageEn1->select(2, 2, 20, 20);
                e.ImageEn1SelectionChange();
                if (turn)
                    e.Rotate(90);
                EXPECT_EQ(e.Button1Click(), row.owns);
            }
            if (row.owns) {
                EXPECT_TRUE(prompter.shown.isEmpty());
                TFileGRVT written;
                ASSERT_TRUE(written.LoadFromFile(side));
                EXPECT_EQ(written.GetPhotoData().fileName(), path);
                // Every other file stays as it was.
                QMap<QString, QByteArray> after = Contents(dir.path()), expected = before;
                for (const QString& changed : {QFileInfo(path).fileName(), QFileInfo(side).fileName()})
                    after.remove(changed), expected.remove(changed);
                EXPECT_EQ(after, expected);
                continue;
            }
            // Refused before anything is written, naming files that stand.
            EXPECT_EQ(Contents(dir.path()), before);
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_TRUE(prompter.shown[0].text.contains(side));
            EXPECT_TRUE(prompter.shown[0].text.contains(dir.path() + "/" + row.owner));
        }
    }
}

TEST(SideFilePairing, TheMaskEditorKeepsToItsPicturesOwnSideFile)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.picture);
        const PictureFile& p = FileOf(row);
        QTemporaryDir dir;
        Populate(dir.path());
        const QString path = dir.path() + "/" + row.picture;
        const QMap<QString, QByteArray> before = Contents(dir.path());
        imaging::LayerStack view;
        MaskEditorPlanes planes(view);
        ASSERT_EQ(planes.OpenFile(path), MaskEditorPlanes::FileOpen::Ok);
        EXPECT_EQ(planes.record().CropRect, OpenedCrop(row, p));
        view[MaskEditorPlanes::kHardMask].alpha.row(3)[3] = 255; // a painted dot
        QString error;
        const auto saved = planes.Save(0, &error);
        if (row.owns) {
            EXPECT_EQ(saved, MaskEditorPlanes::SaveResult::Saved);
            continue;
        }
        EXPECT_EQ(saved, MaskEditorPlanes::SaveResult::WriteFailed);
        EXPECT_TRUE(error.contains(SideFilePath(path)));
        EXPECT_EQ(Contents(dir.path()), before);
    }
}

TEST(SideFilePairing, TheWizardsFacePageUsesACropTheLibraryCannotKeep)
{
    for (const Row& row : kRows) {
        for (const bool turn : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.picture << (turn ? " turned" : ""));
            QTemporaryDir dir;
            const QString photos = dir.path() + "/documents/Photos/feature";
            const QString templates = dir.path() + "/documents/Templates/feature";
            ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(templates));
            Populate(photos);
            WriteTemplate(templates + "/frame.png", 200, 160, QRect(80, 40, 40, 60));
            const QString path = photos + "/" + row.picture;
            const QMap<QString, QByteArray> before = Contents(photos);

            ScriptedPrompter prompter;
            PrompterGuard guard(&prompter);
            TForm1 form(TestStartup(dir));
            form.show();
            MainWindowWizardHost host(form);
            TWizardForm wizard(host, &form);
            wizard.show();
            wizard.sBitBtn2Click();
            wizardtest::Choose(wizard.TemplatePicker, "frame.png");
            wizard.sBitBtn2Click();
            wizardtest::Choose(wizard.FacePicker, "/" + QString(row.picture));
            prompter.shown.clear();
            wizard.sBitBtn2Click();
            // Next from Face Crop, then back to it and on once more.
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_EQ(wizard.sPageControl1->currentIndex(), TWizardForm::FaceCrop);
                auto* crop = qobject_cast<TPhotoEditor*>(wizard.FaceEditor);
                ASSERT_NE(crop, nullptr);
                const QSize opened(crop->FullView[0].width(), crop->FullView[0].height());
                crop->ImageEn1->select(2, 2, 20, 20 + pass);
                crop->ImageEn1SelectionChange();
                if (turn)
                    crop->Rotate(90);
                const PixelBox chosen = crop->WorkRecord.CropRect;
                wizard.sBitBtn2Click();
                ASSERT_EQ(wizard.sPageControl1->currentIndex(), TWizardForm::FacePosition);
                // The face in the hole is the picture as cropped (and turned).
                const TForm1& f = form;
                EXPECT_EQ(f.Header.FaceLayerIndex, 1);
                EXPECT_EQ(f.Layers[1].fileName(), path);
                EXPECT_EQ(f.Layers[1].CropRect, chosen);
                EXPECT_EQ(QSize(f.ViewOriginals->at(1).width(), f.ViewOriginals->at(1).height()),
                          turn ? opened.transposed() : opened);
                wizard.sBitBtn1Click();
            }
            if (row.owns) {
                EXPECT_TRUE(prompter.shown.isEmpty());
                TFileGRVT written;
                ASSERT_TRUE(written.LoadFromFile(SideFilePath(path)));
                EXPECT_EQ(written.GetPhotoData().fileName(), path);
                continue;
            }
            // Nothing of the library changed, and the user was told once,
            // naming the picture whose side file it is.
            EXPECT_EQ(Contents(photos), before);
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_TRUE(prompter.shown[0].text.contains("not kept in the library"));
            EXPECT_TRUE(prompter.shown[0].text.contains(photos + "/" + row.owner));
        }
    }
}
