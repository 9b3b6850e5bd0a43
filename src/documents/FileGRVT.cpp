#include "documents/FileGRVT.h"

#include "documents/BinaryIO.h"
#include "documents/FolderSnapshot.h"
#include "documents/MaskHelpers.h"
#include "documents/PictureHelpers.h"
#include "documents/Placeholders.h"
#include "documents/SaveFileWrite.h"
#include "imaging/Colour.h"
#include "imaging/FileOpen.h"
#include "imaging/Geometry.h"
#include "imaging/Merge.h"
#include "imaging/PictureIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kHeaderBlock = 1024;   // header and its reserved tail
constexpr int kThumbLongSide = 100;
constexpr qint64 kCopyChunk = 1 << 20;

// Where the sections of a side file lie, taken from its size fields. Only
// filled in for a file whose size matches them exactly.
struct Layout {
    int maskW = 0, maskH = 0;
    std::int64_t flagOffset = 0;
    bool flagRead = false;
    bool hasThumb = false;
    int thumbW = 0, thumbH = 0;
};

// Opens a side file for reading. Only a regular file is opened, and the
// open never waits: a pipe under a side file's name would otherwise hang the
// thumbnail reader for good.
bool OpenForReading(QFile& f, const QString& path)
{
    const imaging::OpenResult opened = imaging::OpenRegularFile(QFile::encodeName(path).toStdString());
    if (opened.fd < 0)
        return false;
    if (!f.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return false;
    }
    return true;
}

bool ReadExact(QIODevice& f, void* data, qint64 n) { return n == 0 || f.read(static_cast<char*>(data), n) == n; }

bool ReadSize(QIODevice& f, int& w, int& h)
{
    unsigned char b[8];
    if (!ReadExact(f, b, 8))
        return false;
    const std::int32_t sw = binio::GetI32(b), sh = binio::GetI32(b + 4);
    if (sw < 0 || sh < 0 || sw > imaging::kMaxSide || sh > imaging::kMaxSide || !imaging::SizeAllowed(sw, sh))
        return false;
    w = sw;
    h = sh;
    return true;
}

// Applies the size rule: 5057 + w x h without thumb, that plus 8 + tw x th x 3
// with one. Sizes are read from the file; every product is 64-bit. A record
// whose sizes no side file of this mask could hold marks a damaged file too.
bool Probe(QFile& f, Layout& out)
{
    const qint64 size = f.size();
    if (size < kGrvtMinSize || !f.seek(kGrvtMaskOffset) || !ReadSize(f, out.maskW, out.maskH))
        return false;
    out.flagOffset = kGrvtMaskOffset + 8 + std::int64_t(out.maskW) * out.maskH;
    unsigned char flag = 0;
    if (out.flagOffset + 1 > size || !f.seek(out.flagOffset) || !ReadExact(f, &flag, 1))
        return false;
    out.flagRead = true;
    out.hasThumb = flag != 0;
    unsigned char rec[kPhotoDataSize];
    if (!f.seek(kGrvtRecordOffset) || !ReadExact(f, rec, kPhotoDataSize) ||
        !RecordSizesPossible(ReadPhotoData(rec), out.maskW, out.maskH))
        return false;
    if (!out.hasThumb)
        return size == out.flagOffset + 1;
    if (!f.seek(out.flagOffset + 1))
        return false;
    if (out.flagOffset + 9 > size || !ReadSize(f, out.thumbW, out.thumbH))
        return false;
    return size == out.flagOffset + 9 + std::int64_t(out.thumbW) * out.thumbH * 3;
}

QByteArray HeaderBytes(const TemplateHeader& h)
{
    QByteArray out(int(kHeaderBlock), '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(p, h.Version, kRecordTextBytes - 1);
    binio::PutI32(p + 512, h.RecordOffset);
    binio::PutI32(p + 516, h.RecordSpan);
    binio::PutI32(p + 520, h.RecordEnd);
    return out;
}

TemplateHeader ParseHeader(const unsigned char* p)
{
    TemplateHeader h;
    std::memcpy(h.Version, p, kRecordTextBytes - 1);
    h.RecordOffset = binio::GetI32(p + 512);
    h.RecordSpan = binio::GetI32(p + 516);
    h.RecordEnd = binio::GetI32(p + 520);
    return h;
}

bool ReadThumbRows(QIODevice& f, int w, int h, imaging::Bitmap& out)
{
    imaging::Bitmap bmp(w, h);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        if (!ReadExact(f, row.data(), qint64(row.size())))
            return false;
        std::uint32_t* d = bmp.row(y);
        for (int x = 0; x < w; ++x)
            d[x] = imaging::MakePixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    out = std::move(bmp);
    return true;
}

// Copies the first n bytes of in to out.
bool CopyPrefix(QIODevice& in, QIODevice& out, qint64 n)
{
    std::vector<char> buf(std::size_t(std::min(n, kCopyChunk)));
    while (n > 0) {
        const qint64 step = std::min<qint64>(n, qint64(buf.size()));
        if (!ReadExact(in, buf.data(), step) || !WriteFully(out, buf.data(), step))
            return false;
        n -= step;
    }
    return true;
}

} // namespace

QString SideFilePath(const QString& picturePath)
{
    const qsizetype slash = std::max(picturePath.lastIndexOf(QLatin1Char('/')), picturePath.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = picturePath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? picturePath.left(dot) : picturePath;
    return stem + QStringLiteral(".grvt");
}

bool PathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

namespace {

// True when something other than a folder (or a link to one) stands at path,
// as a folder listing of files counts it.
bool EntryStands(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return ::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode);
    return !S_ISDIR(st.st_mode);
}

// The names of the pictures in folder whose side file is called sideName
// (any picture extension, in any letter case); from snapshot when it is a
// snapshot of that folder.
QStringList PicturesSharing(const QString& folder, const QString& sideName, const FolderSnapshot* snapshot)
{
    if (snapshot && snapshot->IsOf(folder))
        return snapshot->PicturesSharing(sideName);
    // Without a snapshot (one question about one picture) every name such a
    // picture can have is looked up. Only when more than one stands (several
    // pictures, or one on a file system that ignores letter case) is the
    // folder listed, for the names as they are stored; whatever asks this of
    // many pictures of a folder passes a snapshot so that it is listed once.
    const QString base = sideName.left(sideName.size() - qsizetype(std::strlen(".grvt")));
    const QString stem = folder + QLatin1Char('/') + base;
    QStringList pictures;
    for (const char* type : kPictureFileTypes) {
        const QByteArray lower(type); // ".jpg"
        for (unsigned variant = 0; variant < (1u << (lower.size() - 1)); ++variant) {
            QByteArray ext = lower;
            for (qsizetype i = 1; i < ext.size(); ++i) {
                if (variant & (1u << (i - 1)))
                    ext[i] = char(std::toupper(static_cast<unsigned char>(ext[i])));
            }
            if (EntryStands(QFile::encodeName(stem + QLatin1String(ext))))
                pictures << base + QLatin1String(ext);
        }
    }
    if (pictures.size() <= 1)
        return pictures;
    pictures.clear();
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (IsPictureFileName(name) && SideFilePath(name) == sideName)
            pictures << name;
    }
    return pictures;
}

// Of the pictures standing (names), the one the record names (recorded, a
// path): its exact name, else one differing from it in letter case only.
QString NamedAmong(const QStringList& names, const QString& recorded)
{
    const QString wanted = QFileInfo(recorded).fileName();
    if (wanted.isEmpty())
        return QString();
    if (names.contains(wanted))
        return wanted;
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

} // namespace

QString RecordedPicture(const QString& sideFile, const PhotoData& record)
{
    const QFileInfo side(sideFile);
    const QString folder = side.path() + QLatin1Char('/');
    const QString stored = RecordFileNamePart(record.fileName());
    const qsizetype dot = stored.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString own = folder + side.completeBaseName() + stored.mid(dot);
        if (QFileInfo::exists(own))
            return own;
    }
    return stored.isEmpty() ? QString() : folder + stored;
}

QString RecordedPicture(const QString& sideFile)
{
    TFileGRVT check;
    if (!check.IsValid(sideFile))
        return QString();
    const imaging::OpenResult in = imaging::OpenRegularFile(QFile::encodeName(sideFile).toStdString());
    if (in.fd < 0)
        return QString();
    unsigned char bytes[kPhotoDataSize];
    const ssize_t got = ::pread(in.fd, bytes, kPhotoDataSize, kGrvtRecordOffset);
    ::close(in.fd);
    if (got != kPhotoDataSize)
        return QString();
    return RecordedPicture(sideFile, ReadPhotoData(bytes));
}

namespace {

// SideFileOwner, with the picture the side file's record names at hand.
QString OwnerOf(const QString& sideFile, const std::function<QString()>& recorded, const FolderSnapshot* folder)
{
    const QFileInfo side(sideFile);
    const QStringList pictures = PicturesSharing(side.path(), side.fileName(), folder);
    if (pictures.size() == 1)
        return side.dir().filePath(pictures.front());
    if (pictures.isEmpty())
        return QString();
    const QString named = NamedAmong(pictures, recorded());
    return named.isEmpty() ? QString() : side.dir().filePath(named);
}

} // namespace

QStringList PicturesBesideSideFile(const QString& sideFile)
{
    const QFileInfo side(sideFile);
    return PicturesSharing(side.path(), side.fileName(), nullptr);
}

QString SideFileOwner(const QString& sideFile)
{
    return OwnerOf(sideFile, [&] { return RecordedPicture(sideFile); }, nullptr);
}

QString SideFilePicture(const QString& sideFile, const PhotoData& record, const FolderSnapshot* folder)
{
    const QString owner = OwnerOf(sideFile, [&] { return RecordedPicture(sideFile, record); }, folder);
    return owner.isEmpty() ? RecordedPicture(sideFile, record) : owner;
}

QString OwnedSideFile(const QString& picture, const FolderSnapshot* folder)
{
    const QString side = SideFilePath(picture);
    if (!PathTaken(side))
        return QString();
    const QFileInfo info(picture);
    const QStringList pictures = PicturesSharing(info.path(), QFileInfo(side).fileName(), folder);
    // Alone under its base name (standing or not), the picture owns it.
    if (std::all_of(pictures.cbegin(), pictures.cend(), [&](const QString& name) { return name == info.fileName(); }))
        return side;
    return NamedAmong(pictures, RecordedPicture(side)) == info.fileName() ? side : QString();
}

bool SideFileOfAnotherPicture(const QString& picture)
{
    return PathTaken(SideFilePath(picture)) && OwnedSideFile(picture).isEmpty();
}

TFileGRVT::TFileGRVT()
{
    SetRecordBytes(Header.Version, QByteArrayLiteral("1.0"));
    Header.RecordOffset = 1024;
    Header.RecordSpan = 1024;
    Header.RecordEnd = 2048;
    Record = TemplateDefaultPhotoData();
}

bool TFileGRVT::IsValid(const QString& path)
{
    FileName = path;
    QFile f(path);
    if (!OpenForReading(f, path))
        return false;
    Layout layout;
    const bool ok = Probe(f, layout);
    if (layout.flagRead)
        HasThumb = layout.hasThumb;
    return ok;
}

// A refused load changes nothing in the object (FileName and HasThumb
// included): it still describes the file it held before, if any.
bool TFileGRVT::LoadFromFile(const QString& path) { return ReadFile(path, false); }

bool TFileGRVT::LoadThumb(const QString& path) { return ReadFile(path, true); }

bool TFileGRVT::ReadFile(const QString& path, bool thumbOnly)
{
    QFile f(path);
    Layout layout;
    // The size rule is checked again on this handle, so a file changed since
    // IsValid is refused rather than half read.
    if (!OpenForReading(f, path) || !Probe(f, layout))
        return false;

    unsigned char head[kHeaderBlock];
    std::vector<unsigned char> rec(kPhotoDataSize);
    if (!f.seek(0) || !ReadExact(f, head, kHeaderBlock) || !f.seek(kGrvtRecordOffset) ||
        !ReadExact(f, rec.data(), kPhotoDataSize))
        return false;

    // A thumb-only load that builds the thumb reads only the mask under the
    // crop, a row at a time, straight from the file: the mask is never held
    // whole for a thumb.
    const bool streamMask = thumbOnly && !layout.hasThumb && !SkipThumb && !KeepPicture;
    imaging::Plane mask;
    const bool needMask = !thumbOnly || (!layout.hasThumb && !streamMask);
    if (needMask) {
        if (!mask.reset(layout.maskW, layout.maskH) || !f.seek(kGrvtMaskOffset + 8) ||
            !ReadExact(f, mask.bytes(), qint64(mask.byteCount())))
            return false;
    }
    imaging::Bitmap thumb;
    if (layout.hasThumb &&
        (!f.seek(layout.flagOffset + 9) || !ReadThumbRows(f, layout.thumbW, layout.thumbH, thumb)))
        return false;

    Header = ParseHeader(head);
    Record = ReadPhotoData(rec.data());
    if (needMask)
        Mask = std::move(mask);
    ThumbFlagOffset = layout.flagOffset;
    HasThumb = layout.hasThumb;
    FileName = path;
    loaded_ = !thumbOnly;
    if (layout.hasThumb) {
        Thumb = std::move(thumb);
        thumbIsPlaceholder_ = false;
    } else if (streamMask) {
        const qint64 maskW = layout.maskW;
        std::vector<std::uint8_t> line(std::size_t(layout.maskW));
        int lineY = -1, lineFirst = 0, lineLast = 0; // the part of a row that line holds
        MaskRows rows;
        rows.width = layout.maskW;
        rows.height = layout.maskH;
        rows.row = [&](int y, int first, int last) -> const std::uint8_t* {
            if (y != lineY || first < lineFirst || last > lineLast) {
                lineY = -1;
                if (!f.seek(kGrvtMaskOffset + 8 + y * maskW + first) ||
                    !ReadExact(f, line.data() + first, last - first))
                    return nullptr;
                lineY = y;
                lineFirst = first;
                lineLast = last;
            }
            return line.data();
        };
        BuildThumbOver(rows, Record);
    } else {
        UnstoredThumb();
    }
    return true;
}

void TFileGRVT::UnstoredThumb()
{
    if (SkipThumb && !KeepPicture) {
        Thumb = imaging::Bitmap();
        thumbIsPlaceholder_ = false;
    } else {
        BuildThumb(Mask, Record);
    }
}

bool TFileGRVT::SaveToFile(const QString& path, const imaging::Plane& mask, const PhotoData& record)
{
    if (!WriteToFile(path, mask, record))
        return false;
    BuildThumb(mask, Record);
    return true;
}

bool TFileGRVT::WriteToFile(const QString& path, const imaging::Plane& mask, const PhotoData& record)
{
    FileName = path;
    MarkedSaveFile out(path);
    error_.clear();
    if (!OpenForWriting(out) || !WriteToDevice(out, mask, record) || !CommitWrite(out)) {
        error_ = WriteFailureText(out);
        return false;
    }
    return true;
}

bool TFileGRVT::WriteToDevice(QIODevice& out, const imaging::Plane& mask, const PhotoData& record)
{
    Record = record;
    const int w = std::max(mask.width(), 0), h = std::max(mask.height(), 0);
    QByteArray head = HeaderBytes(Header);
    head.append(PhotoDataBytes(Record));
    head.append(QByteArray(int(kGrvtMaskOffset - kGrvtRecordOffset - kPhotoDataSize), '\0'));
    unsigned char size[8];
    binio::PutI32(size, w);
    binio::PutI32(size + 4, h);
    head.append(reinterpret_cast<const char*>(size), 8);

    const char flag = 0;
    const qint64 maskBytes = qint64(w) * h;
    if (!WriteFully(out, head.constData(), head.size()) || (maskBytes > 0 && !WriteFully(out, mask.bytes(), maskBytes)) ||
        !WriteFully(out, &flag, 1))
        return false;
    loaded_ = false;
    HasThumb = false;
    return true;
}

bool TFileGRVT::AddThumb()
{
    if (!loaded_ || HasThumb)
        return false;
    // The load built the thumb already (or found the picture unreadable and
    // said so) unless it was told to skip it: the picture is decoded once.
    if (Thumb.empty() && !thumbIsPlaceholder_) {
        SkipThumb = false;
        BuildThumb(Mask, Record);
    }
    // A stand-in picture says nothing about this template: never store it.
    if (thumbIsPlaceholder_)
        return false;
    return RewriteThumbSection(true);
}

bool TFileGRVT::RemoveThumb()
{
    if (!loaded_)
        return false;
    if (HasThumb)
        UnstoredThumb();
    return RewriteThumbSection(false);
}

bool TFileGRVT::WriteThumb(QIODevice& out)
{
    const int w = Thumb.width(), h = Thumb.height();
    unsigned char size[8];
    binio::PutI32(size, w);
    binio::PutI32(size + 4, h);
    if (!WriteFully(out, size, 8))
        return false;
    std::vector<unsigned char> row(std::size_t(std::max(w, 0)) * 3);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* s = Thumb.row(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = std::uint8_t(imaging::PixelB(s[x]));
            row[3 * x + 1] = std::uint8_t(imaging::PixelG(s[x]));
            row[3 * x + 2] = std::uint8_t(imaging::PixelR(s[x]));
        }
        if (!WriteFully(out, row.data(), qint64(row.size())))
            return false;
    }
    return true;
}

// Writes a new side file from the current one: its bytes up to the thumb flag,
// then the flag and, when wanted, the thumb. The old file is replaced only
// when the new one is complete.
bool TFileGRVT::RewriteThumbSection(bool withThumb)
{
    QFile in(FileName);
    Layout layout;
    error_.clear();
    if (!OpenForReading(in, FileName) || !Probe(in, layout) || layout.flagOffset != ThumbFlagOffset ||
        !in.seek(0)) {
        error_ = QStringLiteral("The side file has changed since it was read.");
        return false;
    }
    MarkedSaveFile out(FileName);
    const char flag = withThumb ? 1 : 0;
    if (!OpenForWriting(out) || !CopyPrefix(in, out, ThumbFlagOffset) || !WriteFully(out, &flag, 1) ||
        (withThumb && !WriteThumb(out)) || !CommitWrite(out)) {
        error_ = WriteFailureText(out);
        return false;
    }
    HasThumb = withThumb;
    return true;
}

QString TFileGRVT::FindPicture(const PhotoData& record) const
{
    return SideFilePicture(FileName, record, Folder);
}

bool TFileGRVT::TakePicture(const QString& path, imaging::Layer& out)
{
    imaging::Layer kept = std::move(keptPicture_);
    keptPicture_ = imaging::Layer();
    const QString keptPath = std::exchange(keptPath_, QString());
    if (kept.empty() || keptPath.isEmpty())
        return false;
    const QFileInfo a(keptPath), b(path);
    if (a.canonicalFilePath().isEmpty() || a.canonicalFilePath() != b.canonicalFilePath())
        return false;
    out = std::move(kept);
    return true;
}

namespace {

// Thumb size: longer side kThumbLongSide. It follows the crop's proportions
// when the crop is narrower than the picture, else the picture's.
void ThumbSize(int pictureW, int pictureH, const imaging::Rect& crop, int& tw, int& th)
{
    int w = pictureW, h = pictureH;
    if (crop.width() < w) {
        w = crop.width();
        h = crop.height();
    }
    tw = th = 0;
    if (w <= 0 || h <= 0)
        return;
    if (w > h) {
        tw = kThumbLongSide;
        th = std::max(1, int(std::lround(double(kThumbLongSide) * h / w)));
    } else {
        th = kThumbLongSide;
        tw = std::max(1, int(std::lround(double(kThumbLongSide) * w / h)));
    }
}

// The longer side a decode of a pictureW x pictureH picture needs so that
// the crop comes out at least twice the thumb across and down; 0 for the
// whole picture.
int ThumbDecodeSide(int pictureW, int pictureH, const imaging::Rect& crop, int tw, int th)
{
    if (crop.isEmpty() || tw <= 0 || th <= 0)
        return 0;
    const double scale = std::max(2.0 * tw / crop.width(), 2.0 * th / crop.height());
    if (scale >= 1.0)
        return 0;
    return int(std::ceil(scale * std::max(pictureW, pictureH)));
}

// The pixels of one axis of a small copy of a picture, each as the span of
// mask pixels under it: pixel i covers [start + i * extent / n,
// start + (i + 1) * extent / n) of the picture, and k mask pixels lie over
// one picture pixel. Every span holds at least one mask pixel.
void MaskSpans(double start, double extent, int n, double k, int maskSide, std::vector<int>& lo,
               std::vector<int>& hi)
{
    lo.assign(std::size_t(n), 0);
    hi.assign(std::size_t(n), 0);
    auto edge = [&](int i) {
        const double at = (start + extent * i / n) * k;
        return std::clamp(int(std::floor(at + 1e-7)), 0, maskSide);
    };
    int left = edge(0);
    for (int i = 0; i < n; ++i) {
        const int right = edge(i + 1);
        int a = std::min(left, maskSide - 1), b = std::max(right, a + 1);
        lo[std::size_t(i)] = a;
        hi[std::size_t(i)] = std::min(b, maskSide);
        left = right;
    }
}

// The mask as it lies over a cols x rows copy of the part of a pictureW x
// pictureH picture whose top left is (x0, y0) and size w x h in the
// picture's pixels: each pixel is the mean of the mask under it. The mask
// lies stretched over the whole picture, whatever size it is stored at, and
// only the mask under the part is read.
// False when a row could not be read.
bool MaskOverPart(const TFileGRVT::MaskRows& mask, int pictureW, int pictureH, double x0, double y0, double w,
                  double h, int cols, int rows, imaging::Plane& out)
{
    out = imaging::Plane(cols, rows, 255);
    if (mask.width <= 0 || mask.height <= 0 || cols <= 0 || rows <= 0 || pictureW <= 0 || pictureH <= 0)
        return true;
    std::vector<int> xlo, xhi, ylo, yhi;
    MaskSpans(x0, w, cols, double(mask.width) / pictureW, mask.width, xlo, xhi);
    MaskSpans(y0, h, rows, double(mask.height) / pictureH, mask.height, ylo, yhi);
    // Each row of a span is added into one sum per mask column (a plain
    // loop over the row), then each pixel adds up its columns.
    const int first = xlo.front(), last = xhi.back();
    std::vector<std::uint32_t> columns(std::size_t(mask.width), 0);
    for (int y = 0; y < rows; ++y) {
        std::fill(columns.begin() + first, columns.begin() + last, 0u);
        for (int my = ylo[std::size_t(y)]; my < yhi[std::size_t(y)]; ++my) {
            const std::uint8_t* src = mask.row(my, first, last);
            if (!src)
                return false;
            for (int mx = first; mx < last; ++mx)
                columns[std::size_t(mx)] += src[mx];
        }
        std::uint8_t* dst = out.row(y);
        const std::uint64_t down = std::uint64_t(yhi[std::size_t(y)] - ylo[std::size_t(y)]);
        for (int x = 0; x < cols; ++x) {
            std::uint64_t sum = 0;
            for (int mx = xlo[std::size_t(x)]; mx < xhi[std::size_t(x)]; ++mx)
                sum += columns[std::size_t(mx)];
            const std::uint64_t n = down * std::uint64_t(xhi[std::size_t(x)] - xlo[std::size_t(x)]);
            dst[x] = std::uint8_t((sum + n / 2) / n);
        }
    }
    return true;
}

} // namespace

// The thumb is made small all the way: the picture is decoded at the least
// scale that gives the crop twice the thumb's size, the crop is taken at that
// scale, the mask is sampled over those pixels, and colour and merge work on
// them. Only the mask as the file stores it is ever held at full size.
bool TFileGRVT::BuildThumb(const imaging::Plane& mask, const PhotoData& record)
{
    MaskRows rows;
    rows.width = mask.width();
    rows.height = mask.height();
    rows.row = [&mask](int y, int, int) { return mask.row(y); };
    return BuildThumbOver(rows, record);
}

bool TFileGRVT::BuildThumbOver(const MaskRows& mask, const PhotoData& record)
{
    const QString picturePath = FindPicture(record);
    auto unreadable = [this] {
        Thumb = PlaceholderPicture("corrupted");
        thumbIsPlaceholder_ = true;
        return false;
    };
    if (!QFileInfo(picturePath).isFile())
        return unreadable();
    const std::string path = picturePath.toStdString();
    imaging::Layer picture;
    int pw = 0, ph = 0; // the picture's own size; the decode may be smaller
    if (KeepPicture) {
        if (!imaging::LoadPicture(path, picture))
            return unreadable();
        picture.ensureAlpha();
        keptPicture_ = picture; // shared: the steps below make their own pixels
        keptPath_ = picturePath;
        if (SkipThumb) {
            Thumb = imaging::Bitmap();
            thumbIsPlaceholder_ = false;
            return true;
        }
        pw = picture.width();
        ph = picture.height();
    } else {
        int minSide = 0, sw = 0, sh = 0, tw = 0, th = 0;
        if (imaging::PictureSize(path, sw, sh)) {
            const imaging::Rect crop = EffectiveCropRect(record.CropRect, sw, sh);
            ThumbSize(sw, sh, crop, tw, th);
            minSide = ThumbDecodeSide(sw, sh, crop, tw, th);
        }
        if (!imaging::LoadPictureScaled(path, minSide, picture, pw, ph))
            return unreadable();
    }

    const imaging::Rect crop = EffectiveCropRect(record.CropRect, pw, ph);
    int tw = 0, th = 0;
    ThumbSize(pw, ph, crop, tw, th);
    if (tw <= 0 || th <= 0 || picture.empty()) {
        Thumb = imaging::Bitmap();
        thumbIsPlaceholder_ = false;
        return true;
    }

    // The crop in the decoded pixels, widened to whole pixels.
    const double sx = double(picture.width()) / pw, sy = double(picture.height()) / ph;
    const imaging::Rect part{
        std::clamp(int(std::floor(crop.left * sx + 1e-7)), 0, picture.width() - 1),
        std::clamp(int(std::floor(crop.top * sy + 1e-7)), 0, picture.height() - 1),
        std::clamp(int(std::ceil((crop.right + 1) * sx - 1e-7)) - 1, 0, picture.width() - 1),
        std::clamp(int(std::ceil((crop.bottom + 1) * sy - 1e-7)) - 1, 0, picture.height() - 1)};
    imaging::Crop(picture, part);
    // A decode far larger than the thumb (a format without scaled decode)
    // is brought down to four times the thumb before any pixel work.
    const double over = std::min(double(picture.width()) / tw, double(picture.height()) / th);
    if (over > 8.0)
        imaging::Resample(picture, std::max(1, int(std::lround(picture.width() * 4.0 / over))),
                          std::max(1, int(std::lround(picture.height() * 4.0 / over))), imaging::Filter::Lanczos3);

    if (record.Hue != 0 || record.Saturation != 0 || record.Brightness != 0)
        imaging::HSLShift(picture.bitmap, WrappedHue(record.Hue), ClampedColourOffset(record.Saturation),
                          ClampedColourOffset(record.Brightness));
    if (record.Contrast != 0)
        imaging::Contrast(picture.bitmap, ClampedColourOffset(record.Contrast));

    // The hole lies over the picture as the template loader lays it: the
    // mask stretched over the whole picture, whatever size the file stores
    // it at, here taken over the part the small copy shows.
    imaging::Layer hole;
    if (mask.width > 0 && mask.height > 0) {
        hole.reset(picture.width(), picture.height(), imaging::MakePixel(0, 0, 255));
        // A mask that stops reading half way (the file changed under the
        // reader) makes no thumb of the picture.
        if (!MaskOverPart(mask, pw, ph, part.left / sx, part.top / sy, part.width() / sx, part.height() / sy,
                          picture.width(), picture.height(), hole.alpha))
            return unreadable();
        InvertBitmap(hole.alpha);
        hole.transparency = 128;
    }

    imaging::LayerStack stack;
    stack[0] = std::move(picture);
    stack.append(std::move(hole));
    const imaging::Layer merged = imaging::MergeAll(stack);
    Thumb = imaging::Resampled(merged.bitmap, tw, th, imaging::Filter::Lanczos3);
    thumbIsPlaceholder_ = false;
    return true;
}
