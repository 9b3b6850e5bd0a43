// Draws the shipped sample material and writes it below an output folder,
// laid out as the user's documents folder holds it:
//   Templates/feature/President.png, President.grvt, Hallowmas.png, Hallowmas.grvt
//   Photos/feature/Gentleman.png, Lady.png
//   Samples/President.grvp, Hallowmas.grvp
// Each sample project is what the editor holds after loading the template,
// setting the face into its hole and adding one text layer: template picture
// (layer 0), face in the slot (layer 1), template overlay with the hole
// (layer 2), text (layer 3).
//
// Usage: make_samples <output folder>     (the repository keeps resources/samples)

#include "sample_art.h"

#include "documents/FileGRVP.h"
#include "documents/FileGRVT.h"
#include "documents/MaskHelpers.h"
#include "documents/PhotoData.h"
#include "imaging/PictureIO.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TextSpec {
    const char* text;
    const char* font;
    int size;
    int style;
    std::int32_t color;        // Windows colour value 0x00BBGGRR
    std::int32_t shadowColor;
    int shadowX, shadowY;
    int x, y, width, height;   // the layer's box in template pixels
};

struct Sample {
    QString name;
    TemplateArt art;
    QString faceName;
    QImage face;
    TextSpec text;
};

imaging::Layer LayerFromImage(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    imaging::Layer layer;
    layer.reset(image.width(), image.height(), 0xFFFFFFFFu, 255);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* out = layer.bitmap.row(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = in[x] | 0xFF000000u;
    }
    return layer;
}

imaging::Plane PlaneFromImage(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_Grayscale8);
    imaging::Plane plane(image.width(), image.height(), 255);
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), image.width(), plane.row(y));
    return plane;
}

// A layer of the masks stack: only its alpha plane (the mask) is stored.
imaging::Layer MaskLayer(const imaging::Plane& mask)
{
    imaging::Layer layer;
    layer.reset(mask.width(), mask.height(), 0xFFFFFFFFu, 255);
    layer.alpha = mask;
    return layer;
}

PixelBox WholePicture(int w, int h) { return PixelBox{0, 0, w - 1, h - 1}; }

bool Fail(const QString& what)
{
    std::fprintf(stderr, "make_samples: %s\n", qUtf8Printable(what));
    return false;
}

bool SavePng(const QString& path, const imaging::Layer& picture)
{
    std::string error;
    if (!imaging::SavePicture(path.toStdString(), picture, &error))
        return Fail(path + ": " + QString::fromStdString(error));
    return true;
}

// The record of a face put into the hole, as the editor makes it: the face
// fitted to the hole box by its longer side and centred on the box.
PhotoData FaceRecord(const Sample& s, const PixelBox& hole)
{
    const int fw = s.face.width(), fh = s.face.height();
    PhotoData r = DefaultPhotoData();
    r.CropRect = WholePicture(fw, fh);
    r.setFileName(s.faceName + ".png");
    const int boxW = hole.Right - hole.Left, boxH = hole.Bottom - hole.Top;
    const int bw = fw - 1, bh = fh - 1;
    if (bh < bw) {
        r.Width = boxW;
        r.Height = bh * boxW / bw;
    } else {
        r.Height = boxH;
        r.Width = bw * boxH / bh;
    }
    r.Aspect = double(r.Width) / double(r.Height);
    const int cx = hole.Left + (hole.Right - hole.Left) / 2;
    const int cy = hole.Top + (hole.Bottom - hole.Top) / 2;
    r.X = (cx - fw / 2) + (fw - r.Width) / 2;
    r.Y = (cy - fh / 2) + (fh - r.Height) / 2;
    return r;
}

PhotoData TextRecord(const TextSpec& t)
{
    PhotoData r = DefaultPhotoData();
    r.IsText = true;
    r.TextInfo.setText(QString::fromUtf8(t.text));
    r.TextInfo.setFontName(QString::fromUtf8(t.font));
    r.TextInfo.Size = t.size;
    r.TextInfo.Style = t.style;
    r.TextInfo.Alignment = 1;
    r.TextInfo.Color = t.color;
    r.TextInfo.Shadow = true;
    r.TextInfo.ShadowColor = t.shadowColor;
    r.TextInfo.ShadowX = t.shadowX;
    r.TextInfo.ShadowY = t.shadowY;
    r.X = t.x;
    r.Y = t.y;
    r.Width = t.width;
    r.Height = t.height;
    r.Aspect = double(t.width) / double(t.height);
    return r;
}

bool WriteSample(const QDir& out, const Sample& s)
{
    const QString templates = out.filePath(QStringLiteral("Templates/feature"));
    const QString photos = out.filePath(QStringLiteral("Photos/feature"));
    const QString samples = out.filePath(QStringLiteral("Samples"));
    for (const QString& dir : {templates, photos, samples}) {
        if (!QDir().mkpath(dir))
            return Fail(dir + ": the folder could not be made");
    }

    // Template picture and its side file.
    const imaging::Layer picture = LayerFromImage(s.art.picture);
    const imaging::Plane mask = PlaneFromImage(s.art.mask);
    const int w = picture.width(), h = picture.height();
    const QString picturePath = templates + QLatin1Char('/') + s.name + QStringLiteral(".png");
    if (!SavePng(picturePath, picture))
        return false;
    PhotoData side = DefaultPhotoData();
    side.CropRect = WholePicture(w, h);
    side.setFileName(s.name + QStringLiteral(".png"));
    side.Width = w;
    side.Height = h;
    side.Aspect = double(w) / double(h);
    TFileGRVT sideFile;
    if (!sideFile.SaveToFile(SideFilePath(picturePath), mask, side))
        return Fail(SideFilePath(picturePath) + ": the side file could not be written");

    const imaging::Layer face = LayerFromImage(s.face);
    if (!SavePng(photos + QLatin1Char('/') + s.faceName + QStringLiteral(".png"), face))
        return false;

    // The hole box is measured on the softened mask, as the editor does.
    imaging::Plane feathered = mask;
    BlurBitmap(feathered, side.EdgeBlur);
    PixelBox hole;
    if (!GetHoleBounds(feathered, hole))
        return Fail(s.name + ": the template has no hole");

    imaging::Layer textPlaceholder;
    textPlaceholder.reset(100, 50, 0xFFFFFFFFu, 255);
    const imaging::Plane opaqueFace(face.width(), face.height(), 255);
    const imaging::Plane opaqueTemplate(w, h, 255);
    const imaging::Plane opaqueText(100, 50, 255);

    imaging::LayerStack originals, masks;
    originals.layers() = {picture, face, picture, textPlaceholder};
    masks.layers() = {MaskLayer(opaqueTemplate), MaskLayer(opaqueFace), MaskLayer(mask), MaskLayer(opaqueText)};
    std::vector<PhotoData> records = {side, FaceRecord(s, hole), side, TextRecord(s.text)};
    ProjectHeader header;
    header.FaceLayerIndex = 1;
    header.OutputWidth = -1;
    header.OutputHeight = -1;

    const QString projectPath = samples + QLatin1Char('/') + s.name + QStringLiteral(".grvp");
    TFileGRVP project;
    if (!project.SaveToFile(projectPath, originals, masks, records, header))
        return Fail(projectPath + ": " + project.ErrorString());

    // Read it back the way the editor will.
    imaging::LayerStack readOriginals, readMasks;
    std::vector<PhotoData> readRecords;
    ProjectHeader readHeader;
    if (!TFileGRVP().LoadFromFile(projectPath, readOriginals, readMasks, readRecords, readHeader) ||
        readRecords != records || readHeader.FaceLayerIndex != 1)
        return Fail(projectPath + ": the written project does not read back");
    std::printf("%s: template %dx%d, hole (%d, %d)-(%d, %d), face %dx%d at (%d, %d)\n", qUtf8Printable(s.name), w,
                h, hole.Left, hole.Top, hole.Right, hole.Bottom, records[1].Width, records[1].Height, records[1].X,
                records[1].Y);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    const Sample samples[] = {
        {QStringLiteral("President"), DrawPresidentTemplate(), QStringLiteral("Gentleman"), DrawGentlemanFace(),
         TextSpec{"Mr. President", "Times New Roman", 30, 1, 0x37C8F0, 0x201008, 1, 1, 120, 4, 400, 64}},
        {QStringLiteral("Hallowmas"), DrawHallowmasTemplate(), QStringLiteral("Lady"), DrawLadyFace(),
         TextSpec{"Happy Hallowmas!", "Arial", 30, 1, 0x1A8CFF, 0x000000, 1, 1, 120, 402, 400, 66}},
    };
    for (const Sample& s : samples) {
        if (!WriteSample(out, s))
            return 1;
    }
    return 0;
}
