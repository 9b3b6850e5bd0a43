// The sample projects and templates shipped in resources/samples open the way
// the editor reads them: template, face in the hole, overlay, and a text layer
// whose font is found here.

#include "documents/FileGRVP.h"
#include "documents/FileGRVT.h"
#include "documents/MaskHelpers.h"
#include "editor/TextRender.h"
#include "imaging/PictureIO.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kSamples = QStringLiteral(GRINVALE_RESOURCES_DIR "/samples");

TEST(ShippedSamples, OpenWithTheFaceInTheHoleAndVisibleText)
{
    for (const char* name : {"President", "Hallowmas"}) {
        SCOPED_TRACE(name);
        const QString project = kSamples + "/Samples/" + name + ".grvp";
        imaging::LayerStack originals, masks;
        std::vector<PhotoData> records;
        ProjectHeader header;
        TFileGRVP file;
        ASSERT_TRUE(file.LoadFromFile(project, originals, masks, records, header)) << qPrintable(file.ErrorString());
        ASSERT_EQ(originals.count(), 4);
        EXPECT_EQ(header.FaceLayerIndex, 1);
        EXPECT_EQ(header.OutputWidth, -1);
        EXPECT_EQ(records[0], records[2]);

        // The portrait face takes the hole box's height and sits on its centre.
        imaging::Plane feathered = masks[2].alpha;
        BlurBitmap(feathered, records[2].EdgeBlur);
        PixelBox hole;
        ASSERT_TRUE(GetHoleBounds(feathered, hole));
        const PhotoData& face = records[1];
        EXPECT_FALSE(face.IsText);
        EXPECT_EQ(face.Height, hole.Bottom - hole.Top);
        EXPECT_EQ(face.Width, (originals[1].width() - 1) * face.Height / (originals[1].height() - 1));
        EXPECT_NEAR(face.X + face.Width / 2.0, (hole.Left + hole.Right) / 2.0, 2.0);
        EXPECT_NEAR(face.Y + face.Height / 2.0, (hole.Top + hole.Bottom) / 2.0, 2.0);
        EXPECT_TRUE(QFileInfo::exists(kSamples + "/Photos/feature/" + face.fileName()));

        ASSERT_TRUE(records[3].IsText);
        imaging::Layer text = originals[3];
        RerenderTextLayer(text, records[3]);
        EXPECT_EQ(text.width(), records[3].Width);
        int covered = 0;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                covered += text.alpha.row(y)[x] > 128;
        EXPECT_GT(covered, 500) << "the text's font must be available";

        // The template beside its side file, as the library lists it.
        const QString picture = kSamples + "/Templates/feature/" + name + ".png";
        TFileGRVT side;
        ASSERT_TRUE(side.LoadFromFile(SideFilePath(picture)));
        EXPECT_FALSE(side.ThumbIsPlaceholder());
        int w = 0, h = 0;
        ASSERT_TRUE(imaging::PictureSize(picture.toStdString(), w, h));
        EXPECT_EQ(side.GetMask().width(), w);
        EXPECT_EQ(side.GetMask().height(), h);
        EXPECT_EQ(side.GetMask(), masks[2].alpha);
    }
}

} // namespace
