#pragma once
// The side file ".grvt" beside a library picture: its 8-bit mask, its layer
// record and optionally a small stored thumb.
//
// Layout (little-endian): TemplateHeader at 0 (524 bytes, rest of the first
// 1024 zero), the record at 1024, zeros up to 5048, mask width and height,
// the mask rows, a thumb flag byte and, when the flag is not 0, thumb width,
// height and rows of 3 bytes (blue, green, red).
//
// Every read checks the file's size against the rule before anything is taken
// over; every write goes to a temporary file that replaces the side file only
// when complete. Objects are used for one operation on one thread.

#include "documents/PhotoData.h"
#include "imaging/Image.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class FolderSnapshot;
class QIODevice;

struct TemplateHeader {
    char Version[kRecordTextBytes] = {};
    std::int32_t RecordOffset = 0;
    std::int32_t RecordSpan = 0;
    std::int32_t RecordEnd = 0;

    bool operator==(const TemplateHeader&) const = default;
};
static_assert(sizeof(TemplateHeader) == 524);

inline constexpr std::int64_t kGrvtRecordOffset = 1024;
inline constexpr std::int64_t kGrvtMaskOffset = 5048;   // mask width, height, rows
inline constexpr std::int64_t kGrvtMinSize = 5057;      // 0 x 0 mask, no thumb

// The side file beside a picture: same path with the extension ".grvt".
QString SideFilePath(const QString& picturePath);

// Which picture a side file belongs to. Pictures of one base name (cat.jpg,
// cat.png) share the one side file name (cat.grvt), but the side file
// belongs to one picture only; every reader and writer of "the side file of
// this picture" goes through OwnedSideFile, so that a picture never shows,
// uses or overwrites the side file of another.

// The picture a side file's record names: the picture under the side file's
// own base name with the record's extension when that exists (a renamed
// copy keeps its old record), else the record's file name, both in the side
// file's folder. Empty when the record names no file.
QString RecordedPicture(const QString& sideFile, const PhotoData& record);
// The same, with the record read from the side file; empty when it cannot
// be read.
QString RecordedPicture(const QString& sideFile);

// The names of the pictures standing beside sideFile under its base name
// (any picture extension, any letter case): the pictures that may own it.
QStringList PicturesBesideSideFile(const QString& sideFile);

// The picture that owns sideFile among the pictures standing beside it under
// its base name: the only one, or, when several stand, the one its record
// names (a name that differs from a standing picture's only in letter case
// names that picture when the exact name does not stand). Empty when none
// stands or the record names none of them.
QString SideFileOwner(const QString& sideFile);

// The picture a side file with this record goes with (its thumb is made of
// it): its owner (SideFileOwner), else, when none of its pictures stands,
// the one its record names. The pictures standing are taken from folder
// when it is a snapshot of the side file's folder (FolderSnapshot).
QString SideFilePicture(const QString& sideFile, const PhotoData& record, const FolderSnapshot* folder = nullptr);

// True when a file, a folder or a link (even a dangling one) has this name.
bool PathTaken(const QString& path);

// picture's side file when it belongs to picture, else empty. It belongs to
// it when the picture is the only one of its base name in its folder, or
// when its record names it (SideFileOwner); with cat.jpg and cat.png beside
// one cat.grvt, only the one its record names owns it, and a side file that
// names neither belongs to neither while both stand. The pictures standing
// are taken from folder when it is a snapshot of picture's folder: a caller
// that asks this of many pictures of one folder takes the snapshot once.
QString OwnedSideFile(const QString& picture, const FolderSnapshot* folder = nullptr);

// True when a side file stands under picture's side file name but is not
// picture's (OwnedSideFile is empty): writing picture's side file would
// overwrite another picture's, so a writer refuses.
bool SideFileOfAnotherPicture(const QString& picture);

class TFileGRVT {
public:
    TFileGRVT();

    // Checks the file against the size rule; notes FileName and HasThumb.
    bool IsValid(const QString& path);
    // Reads everything (header, record, mask, thumb or a thumb built from the
    // picture). False, with nothing changed (FileName and HasThumb included),
    // when the file is refused.
    bool LoadFromFile(const QString& path);
    // Reads header, record and the thumb (built from the mask when none is
    // stored); the mask is read only when it is needed for that.
    bool LoadThumb(const QString& path);
    // Writes header, record, mask and flag 0 (no stored thumb), then builds the
    // thumb in memory. False when the file could not be written (an existing
    // file is then unchanged).
    bool SaveToFile(const QString& path, const imaging::Plane& mask, const PhotoData& record);
    // SaveToFile without the thumb, for a writer that has no use for it (the
    // thumb decodes the whole picture again).
    bool WriteToFile(const QString& path, const imaging::Plane& mask, const PhotoData& record);
    // The bytes WriteToFile writes, into out (open for writing); false when
    // out stopped short.
    bool WriteToDevice(QIODevice& out, const imaging::Plane& mask, const PhotoData& record);
    // After a successful LoadFromFile of a file without stored thumb: stores
    // the thumb. False when nothing was stored (not loaded, thumb already
    // stored, the picture could not be read, or the write failed).
    bool AddThumb();
    // After a successful LoadFromFile: rewrites the file without stored thumb
    // (header, record and mask unchanged); Thumb becomes what a load of such
    // a file gives. False when it could not.
    bool RemoveThumb();
    // Makes Thumb from the picture: the blue, half-transparent hole (the mask
    // stretched over the picture) over the cropped, colour-adjusted picture,
    // longer side 100. The picture is decoded only as large as the thumb
    // needs (its crop at least twice the thumb), and the work is done there. False when the picture cannot be read: Thumb is then
    // the "corrupted" placeholder. It shows no message: the caller tells the
    // user what the failure means for what it was doing. A load whose thumb
    // failed so still succeeds (ThumbIsPlaceholder tells).
    bool BuildThumb(const imaging::Plane& mask, const PhotoData& record);

    // A mask's size and its rows: row(y, first, last) gives row y, valid at
    // least from byte first up to last, or nullptr when it cannot be read.
    struct MaskRows {
        int width = 0, height = 0;
        std::function<const std::uint8_t*(int y, int first, int last)> row;
    };

    // Why the last SaveToFile, AddThumb or RemoveThumb failed to write, in
    // the system's words, for a message to the user.
    const QString& ErrorString() const { return error_; }

    const PhotoData& GetPhotoData() const { return Record; }
    const imaging::Plane& GetMask() const { return Mask; }
    const imaging::Bitmap& GetThumb() const { return Thumb; }
    // True when Thumb is a placeholder and not a picture of the template.
    bool ThumbIsPlaceholder() const { return thumbIsPlaceholder_; }

    // Set before a load by a caller that loads the picture next: the picture
    // decoded to build the thumb is then kept (its pixels shared, no copy)
    // for TakePicture, and not decoded twice.
    bool KeepPicture = false;
    // Set by a caller that wants the mask and the record but not the thumb
    // (the editors): GetThumb then stays empty. With KeepPicture the load
    // still decodes the picture, to keep it; without, it reads the side file
    // only, and RemoveThumb does not read the picture either. AddThumb still
    // builds the thumb.
    bool SkipThumb = false;
    // Set by a caller that holds a snapshot of the side file's folder: the
    // picture a thumb is built from is then looked up in it.
    const FolderSnapshot* Folder = nullptr;
    // Hands over the kept picture when it was read from path (the same file);
    // false when there is none for it. Either way none is kept afterwards.
    bool TakePicture(const QString& path, imaging::Layer& out);

    TemplateHeader Header;
    PhotoData Record;
    imaging::Plane Mask;
    imaging::Bitmap Thumb;
    bool HasThumb = false;
    QString FileName;
    std::int64_t ThumbFlagOffset = 0;

private:
    bool ReadFile(const QString& path, bool thumbOnly);
    // Thumb for a file without a stored one: built from the picture, or
    // none when SkipThumb says so.
    void UnstoredThumb();
    bool WriteThumb(QIODevice& out);
    bool RewriteThumbSection(bool withThumb);
    QString FindPicture(const PhotoData& record) const;
    // BuildThumb over a mask's rows wherever they are kept.
    bool BuildThumbOver(const MaskRows& mask, const PhotoData& record);

    bool loaded_ = false;
    imaging::Layer keptPicture_;
    QString keptPath_;
    bool thumbIsPlaceholder_ = false;
    QString error_;
};
