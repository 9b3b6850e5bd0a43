#pragma once
// Picture helpers shared by the editor, the libraries and the output
// windows: test whether a picture loads, load one into a view, show a
// template in the preview look, and make library thumbnails.
//
// "Views" here are imaging::LayerStack models; the widget that shows a
// stack locks its painting and fits itself around these calls.

#include "imaging/Image.h"

#include <QImage>
#include <QRect>
#include <QString>

class FolderSnapshot;

// A new image (contents not set, like QImage(size, format)) whose pixels are
// picture memory (imaging::AllocatePixels): a large one is first touched a
// huge page at a time. A null image when the size is empty or the memory
// runs out.
QImage PictureMemoryImage(QSize size, QImage::Format format);

// The extensions of the picture types the program opens, in lower case.
inline constexpr const char* kPictureFileTypes[] = {".jpg", ".bmp", ".png", ".psd", ".gif"};

// True when the file name ends in a picture type the program opens
// (kPictureFileTypes, in any case).
bool IsPictureFileName(const QString& path);

// True when the picture file can be decoded.
bool IsPictureLoadable(const QString& path);

// Loads the picture into the view's current layer (pixels and alpha; the
// layer keeps its position). False when the picture cannot be read.
bool LoadPictureIntoView(const QString& path, imaging::LayerStack& view);

// Shows a template in the preview look: layer 0 the picture, cropped and
// colour-shifted by its side file's record; layer 1 blue at transparency
// 128 whose alpha is the inverted mask, so only the hole shows blue. A
// picture without side file shows whole, with no visible blue. GUI thread
// only: a picture that cannot be read shows "This file has been corrupted.",
// a refused side file "This mask has been corrupted."; both return false and
// leave the view unchanged.
bool LoadTemplateIntoView(const QString& path, imaging::LayerStack& view);

// Where a template preview is drawn in a box of boxWidth x boxHeight for a
// (cropped) template of w x h: the white card, fitted to the box and
// centred across, and the picture inside it, 5 pixels in on every side.
struct TemplatePreviewPlacement {
    QRect card;
    QRect picture;
};
TemplatePreviewPlacement PlaceTemplatePreview(int boxWidth, int boxHeight, int w, int h);

// Draws the template preview into a new picture of the box's size:
// background filled, the white card, the merged preview picture resampled
// with Lanczos-3 into the card. False (out unchanged) when the template does
// not load; the user has then been told as by LoadTemplateIntoView.
bool DrawTemplatePreviewImage(const QString& path, int boxWidth, int boxHeight, QColor background, QImage& out);

// Where a library thumbnail came from.
enum class ThumbSource {
    Picture,       // the picture itself (the caller scales it)
    SideFile,      // the side file's thumb, stored or built from its mask
    Corrupted,     // placeholder "corrupted": the picture cannot be read
    MaskCorrupted, // placeholder "maskcorrupted": the side file is refused
    NotFound,      // placeholder "notfound": the picture is missing
};

// The library thumbnail of a picture file. With a side file: its thumb, or
// a placeholder when the side file is refused. Without: the picture itself,
// decoded at the cheapest size whose longer side is at least minSide (0 =
// full size). Safe on worker threads: it uses only objects it makes itself
// and opens no window: every failure is told by the placeholder alone. A
// caller making the thumbs of many pictures of one folder passes a snapshot
// of it (FolderSnapshot), which then answers which side file is whose.
imaging::Bitmap MakeThumb(const QString& path, int minSide = 0, ThumbSource* source = nullptr,
                          const FolderSnapshot* folder = nullptr);
