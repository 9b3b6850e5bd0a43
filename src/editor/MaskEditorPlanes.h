#pragma once
// The mask editor's pictures and everything done to them, apart from the
// widgets, so that it can be driven without a display.
//
// The editor's view holds four layers of the cropped picture's size:
//   0  the picture, cropped and colour-shifted (no contrast), opaque
//   1  blue; alpha = the hard mask, inverted (255 = painted = the hole)
//   2  blue; alpha = the feathered preview (layer 1's alpha blurred)
//   3  blue; alpha = the cursor (brush disc or face stamp under the pointer)
// Layers 1 to 3 are shown at transparency 128. Only one of layers 1 and 2 is
// visible at a time.
//
// The editor never touches the caller's mask while the user paints: the hard
// mask is written back (inverted again, into the record's crop rectangle
// only) by Save; in the file mode the side file is written then.
//
// Every painting call returns the rectangle of layer pixels it changed, so
// that the view rebuilds and repaints only that part; the feathered preview
// is blurred again only where the hard mask changed since the last time.

#include "documents/PhotoData.h"
#include "imaging/Image.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

enum MaskTool { mtBrush, mtErase, mtFaceBrush, mtFaceErase, mtLassoAdd, mtLassoRemove };

// The tool last chosen; kept from one opening of the editor to the next.
extern MaskTool CurrentMaskTool;

inline bool IsDiscTool(MaskTool t) { return t == mtBrush || t == mtErase; }
inline bool IsFaceTool(MaskTool t) { return t == mtFaceBrush || t == mtFaceErase; }
inline bool IsLassoTool(MaskTool t) { return t == mtLassoAdd || t == mtLassoRemove; }

// Left, top, width, height; width < 0 means "none".
struct CursorBox {
    int left = -1, top = -1, width = -1, height = -1;
    bool isSet() const { return width >= 0; }
};

class MaskEditorPlanes {
public:
    static constexpr int kMaxLassoPoints = 99999;
    static constexpr int kMinEdge = 1, kMaxEdge = 40; // the edge bar's range
    static constexpr int kMinSize = 1, kMaxSize = 50; // the size bar's range
    enum { kPicture = 0, kHardMask = 1, kFeathered = 2, kCursor = 3 };

    // view: the editor's four layers (the stack is rebuilt by the Open calls).
    explicit MaskEditorPlanes(imaging::LayerStack& view);
    ~MaskEditorPlanes();

    // ---------------------------------------------------------------- opening
    // Layer mode: the caller's picture layer, its record and its mask layer
    // (the mask is the layer's alpha plane). None is owned; record and mask
    // must outlive the editor. The mask is kept as it is now for Cancel.
    void OpenLayer(const imaging::Layer& picture, PhotoData* record, imaging::Layer* mask);

    enum class FileOpen { Ok, PictureCorrupted, SideFileCorrupted };
    // File mode: the template picture at path and its side file, when there
    // is one. SideFileCorrupted: the side file exists but was refused; the
    // editor still opened, with the default record and nothing painted.
    // PictureCorrupted: the picture could not be read; nothing was opened.
    FileOpen OpenFile(const QString& path);

    bool layerMode() const { return layerMode_; }
    // The record being edited (the caller's in layer mode).
    const PhotoData& record() const;
    // The record's edge blur as the edge bar holds it (1..40).
    int initialEdge() const;
    // The crop rectangle in the picture, as shown (clamped to the picture).
    imaging::Rect crop() const { return crop_; }

    // ---------------------------------------------------------------- painting
    // Disc of radius s centred on (x, y) (box x - s, y - s, 2 s wide) into
    // the hard mask with value (255 paints, 0 erases); anti-aliased.
    imaging::Rect Dab(int x, int y, int s, std::uint8_t value);
    // The face stamp with its top-left at (x - w / 2, y - h / 2): OR to add,
    // AND with its negative to remove.
    imaging::Rect Stamp(int x, int y, bool add);
    // Prepares the stamp for size s: source (grey) resampled bilinearly to
    // 5 s x 5 s, and its negative.
    void BuildFaceStamp(const imaging::Plane& source, int s);
    const imaging::Plane& faceStamp() const { return stamp_; }
    const imaging::Plane& faceStampNegative() const { return stampNegative_; }

    // The cursor layer: the disc or stamp of the given tool at (x, y),
    // erasing the one drawn before. Lasso tools draw nothing.
    imaging::Rect DrawCursor(MaskTool tool, int x, int y, int s);
    // Erases whatever cursor is drawn.
    imaging::Rect ClearCursor();
    CursorBox discRect() const { return disc_; }
    CursorBox faceRect() const { return face_; }

    // Whole-mask buttons: both mask layers alike, no new blur.
    void Invert();
    void Fill();
    void Clear();

    // Feathered preview: layer 2's alpha becomes layer 1's blurred with edge
    // (radius edge x 0.1). Only what changed since the last call is blurred
    // again, unless the edge changed; the result is the same as a whole blur.
    // Returns the changed rectangle (empty when nothing changed).
    imaging::Rect UpdateEdge(int edge);
    // Where the hard mask and the feathered preview may differ: all that
    // changes on the screen when one is shown in place of the other.
    imaging::Rect maskDifference() const { return differ_; }
    // Shows the hard mask (true) or the feathered preview (false).
    void ShowHardMask(bool hard);
    bool hardMaskShown() const;

    // ---------------------------------------------------------------- saving
    enum class SaveResult { Saved, Empty, WriteFailed };
    // Writes the hard mask back into the crop rectangle of the stored mask
    // (inverted to the stored sense) with the edge blur edge. Layer mode:
    // into the caller's mask layer and record. File mode: into the whole mask
    // and the side file (errorText receives why a write failed). An empty
    // mask writes nothing.
    SaveResult Save(int edge, QString* errorText = nullptr);
    // Layer mode: the caller's mask layer back as it was at opening.
    void RestoreMask();
    // File mode: the whole stored-sense mask (for tests).
    const imaging::Plane& fileMask() const { return fileMask_; }
    QString sideFilePath() const;

    // ---------------------------------------------------------------- lasso
    bool lassoOpen() const { return lassoOpen_; }
    const std::vector<QPoint>& lassoPoints() const { return lasso_; }
    QPoint lassoStart() const { return lassoStart_; }
    // Starts a lasso at p (picture coordinates) with the given tool.
    void StartLasso(QPoint p, MaskTool tool);
    // Appends p; false (nothing stored) when the list is full or no lasso is open.
    bool AddLassoPoint(QPoint p);
    // Fills the polygon into the hard mask (even-odd, 255 or 0) and ends the
    // lasso. Returns the changed rectangle.
    imaging::Rect CloseLasso(std::uint8_t value);
    // The tool the open lasso was started with.
    MaskTool lassoTool() const { return lassoTool_; }

    // Inverts (XOR white) the line from a to b, the end pixel excluded, so
    // drawing the same line twice restores the picture. Clipped.
    static void XorLine(QImage& image, QPoint a, QPoint b);

private:
    void BuildView(const imaging::Layer& picture, const imaging::Plane& storedMask);
    imaging::Rect Clip(int x, int y, int w, int h) const;
    void MarkChanged(const imaging::Rect& r);

    imaging::LayerStack& view_;
    bool layerMode_ = true;
    // Layer mode.
    const imaging::Layer* picture_ = nullptr;
    PhotoData* target_ = nullptr;
    imaging::Layer* mask_ = nullptr;
    imaging::Plane savedMask_;
    // File mode.
    PhotoData fileRecord_;
    QString filePath_;
    imaging::Plane fileMask_; // the whole mask, stored sense

    imaging::Rect crop_;
    imaging::Plane stamp_, stampNegative_;
    CursorBox disc_, face_;

    // The feathered layer equals the hard mask blurred with edgeDone_
    // everywhere but in dirty_ (unless edgeValid_ is false).
    bool edgeValid_ = false;
    int edgeDone_ = 0;
    imaging::Rect dirty_;
    imaging::Rect differ_;

    bool lassoOpen_ = false;
    MaskTool lassoTool_ = mtLassoAdd;
    QPoint lassoStart_;
    std::vector<QPoint> lasso_;
};

// Union of two rectangles (an empty one counts as nothing).
imaging::Rect UniteRects(const imaging::Rect& a, const imaging::Rect& b);
