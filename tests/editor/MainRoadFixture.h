#pragma once
// Files for the template, photo, command and compose tests: pictures of one
// colour and templates with a side file whose mask has a rectangular hole,
// written into the test's temporary folder.

#include "EditorTestSupport.h"

#include "documents/FileGRVT.h"
#include "documents/Prompt.h"
#include "imaging/PictureIO.h"

#include <QRect>
#include <QString>

#include <gtest/gtest.h>

namespace editortest {

// A picture file of w x h in one colour.
inline QString WritePicture(const QString& path, int w, int h, std::uint32_t colour)
{
    const imaging::Layer picture = Solid(w, h, colour);
    std::string error;
    EXPECT_TRUE(imaging::SavePicture(path.toStdString(), picture, &error)) << error;
    return path;
}

// The side file of a template: a mask of w x h with hole (0 inside, 255
// elsewhere) and a record showing the whole picture.
inline void WriteSideFile(const QString& picturePath, int w, int h, QRect hole, int edgeBlur = 0, bool flip = false)
{
    imaging::Plane mask(w, h, 255);
    for (int y = hole.top(); y <= hole.bottom(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            mask.row(y)[x] = 0;
    PhotoData record = TemplateDefaultPhotoData();
    record.Width = w;
    record.Height = h;
    record.Aspect = double(w) / h;
    record.CropRect = PixelBox{0, 0, w - 1, h - 1};
    record.EdgeBlur = edgeBlur;
    record.FlipH = flip;
    record.setFileName(picturePath);
    TFileGRVT side;
    EXPECT_TRUE(side.SaveToFile(SideFilePath(picturePath), mask, record));
}

// A template picture of w x h with a side file whose hole is hole.
inline QString WriteTemplate(const QString& path, int w, int h, QRect hole, int edgeBlur = 0, bool flip = false)
{
    WritePicture(path, w, h, imaging::MakePixel(200, 180, 120));
    WriteSideFile(path, w, h, hole, edgeBlur, flip);
    return path;
}

inline const std::uint32_t kFaceColour = imaging::MakePixel(250, 200, 170);
inline const std::uint32_t kPhotoColour = imaging::MakePixel(40, 90, 200);

// A main window with a prompter that records every message.
struct MainRoad : Editor {
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};

    QString Path(const QString& name) const { return dir.path() + "/" + name; }

    // A template of w x h with hole, loaded and shown at 100 %.
    void Load(int w, int h, QRect hole, int edgeBlur = 0, bool flip = false, const QString& name = "template.png")
    {
        form->LoadTemplate(WriteTemplate(Path(name), w, h, hole, edgeBlur, flip));
        view()->setZoom(100);
        view()->setScroll(0, 0);
    }
    QString Photo(const QString& name, int w, int h, std::uint32_t colour = kPhotoColour) const
    {
        return WritePicture(Path(name), w, h, colour);
    }
    int Count() const { return display().count(); }
    // Every stack and the record vector agree on the number of layers.
    void ExpectStacksInStep() const
    {
        const TForm1& f = *form;
        EXPECT_EQ(f.ViewOriginals->count(), Count());
        EXPECT_EQ(f.ViewMasks->count(), Count());
        EXPECT_EQ(f.ViewFeathered->count(), Count());
        EXPECT_EQ(int(f.Layers.size()), Count());
    }
};

} // namespace editortest
