#include "documents/FileGRVP.h"

#include "documents/BinaryIO.h"
#include "documents/ProjectBudget.h"
#include "documents/Prompt.h"
#include "documents/SaveFileWrite.h"
#include "imaging/FileOpen.h"
#include "imaging/Parallel.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using imaging::Layer;
using imaging::LayerStack;

constexpr qint64 kIoChunk = 8 << 20;   // bytes converted and written per call

std::int64_t BlockSize(std::int64_t w, std::int64_t h) { return kGrvpBlockOverhead + 5 * w * h; }

// Picture rows as 3 bytes a pixel (blue, green, red), written in large chunks.
bool WritePicture(QIODevice& out, const imaging::Bitmap& bmp, std::vector<unsigned char>& buf)
{
    const int w = bmp.width(), h = bmp.height();
    if (w <= 0 || h <= 0)
        return true;
    const int rowsPerChunk = int(std::clamp<qint64>(kIoChunk / (qint64(w) * 3), 1, h));
    buf.resize(std::size_t(rowsPerChunk) * std::size_t(w) * 3);
    for (int y0 = 0; y0 < h; y0 += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, h - y0);
        imaging::ParallelRows(rows, w, [&](int a, int b) {
            for (int r = a; r < b; ++r) {
                const std::uint32_t* s = bmp.row(y0 + r);
                unsigned char* d = buf.data() + std::size_t(r) * std::size_t(w) * 3;
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = s[x];
                    d[0] = std::uint8_t(p);
                    d[1] = std::uint8_t(p >> 8);
                    d[2] = std::uint8_t(p >> 16);
                    d += 3;
                }
            }
        });
        if (!WriteFully(out, buf.data(), qint64(rows) * w * 3))
            return false;
    }
    return true;
}

// An alpha plane of w x h; a layer without one counts as opaque.
bool WritePlane(QIODevice& out, const imaging::Plane& plane, int w, int h)
{
    const qint64 n = qint64(w) * h;
    if (plane.width() == w && plane.height() == h)
        return WriteFully(out, plane.bytes(), n);
    const std::vector<unsigned char> opaque(std::size_t(std::min(n, kIoChunk)), 255);
    for (qint64 left = n; left > 0;) {
        const qint64 step = std::min<qint64>(left, qint64(opaque.size()));
        if (!WriteFully(out, opaque.data(), step))
            return false;
        left -= step;
    }
    return true;
}

bool HasUsableAlpha(const Layer& l)
{
    return (l.alpha.width() == l.width() && l.alpha.height() == l.height()) || l.alpha.empty();
}

bool FaceIndexValid(std::int32_t face, std::int32_t count)
{
    return face == -1 || ((face == 1 || face >= 3) && face < count);
}

// ---- reading

// The project file's descriptor, closed when the reader is done.
struct ProjectFd {
    explicit ProjectFd(int f) : fd(f) {}
    ProjectFd(const ProjectFd&) = delete;
    ProjectFd& operator=(const ProjectFd&) = delete;
    ~ProjectFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// n bytes at offset at; false when the file ends first or cannot be read.
// Safe to call from several threads on one descriptor.
bool ReadAt(int fd, void* data, std::size_t n, std::int64_t at)
{
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= std::size_t(got);
        at += got;
    }
    return true;
}

// One pixel area of the file: a block's colour rows (3 bytes a pixel) or one
// of its planes (1 byte a pixel). Areas with the same bytes are read once and
// share their pixels (copies are made only when written), as the template's
// two layers of a project do.
struct Area {
    Area(std::int64_t offset, int width, int height, int bpp) : at(offset), w(width), h(height), bytesPerPixel(bpp) {}
    std::int64_t at;
    int w, h;
    int bytesPerPixel;
    int same = -1;               // an earlier area with the same bytes
    std::uint64_t fingerprint = 0;
    imaging::Bitmap colour;      // colour areas
    imaging::Plane plane;        // plane areas

    std::int64_t bytes() const { return std::int64_t(w) * h * bytesPerPixel; }
    bool sameKind(const Area& o) const { return w == o.w && h == o.h && bytesPerPixel == o.bytesPerPixel; }
};

constexpr std::size_t kReadThreads = 4;
constexpr std::int64_t kReadChunk = 256 << 10;   // file bytes a task reads
constexpr std::size_t kFingerprintBytes = 4096;  // from each end of an area

// Per-thread buffers of a read: never more than two chunks.
struct Scratch {
    std::vector<unsigned char> a, b;
};

// Runs task(i, scratch) for every i in [0, count) on up to kReadThreads
// threads, the calling one among them. A task returning false stops the
// handing out of further tasks; the result is then false. Memory running
// out in any task reaches the caller as std::bad_alloc.
bool RunTasks(std::size_t count, const std::function<bool(std::size_t, Scratch&)>& task)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false}, outOfMemory{false};
    auto worker = [&] {
        try {
            Scratch scratch;
            for (std::size_t i = next++; i < count && !failed; i = next++)
                if (!task(i, scratch))
                    failed = true;
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            failed = true;
        }
    };
    const std::size_t threads =
        std::min<std::size_t>({count, std::max(1u, std::thread::hardware_concurrency()), kReadThreads});
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // the calling thread does what is left
        }
    }
    worker();
    for (std::thread& t : helpers)
        t.join();
    if (outOfMemory)
        throw std::bad_alloc();
    return !failed;
}

// Rows of an area in chunks of about kReadChunk bytes (at least one row).
int RowsPerChunk(const Area& a)
{
    return int(std::clamp<std::int64_t>(kReadChunk / (std::int64_t(a.w) * a.bytesPerPixel), 1, a.h));
}

// Stored colour (blue, green, red) to 0xFFRRGGBB words.
void ExpandColour(const unsigned char* s, std::uint32_t* d, std::size_t n)
{
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels from three words: twice as fast as byte by byte.
        for (; x + 4 <= n; x += 4, s += 12) {
            std::uint32_t a, b, c;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + 4, 4);
            std::memcpy(&c, s + 8, 4);
            d[x] = 0xFF000000u | a;
            d[x + 1] = 0xFF000000u | (a >> 24) | (b << 8);
            d[x + 2] = 0xFF000000u | (b >> 16) | (c << 16);
            d[x + 3] = 0xFF000000u | (c >> 8);
        }
    }
    for (; x < n; ++x, s += 3)
        d[x] = 0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
}

// Hash of the first and last bytes of an area, to find areas that may hold
// the same bytes without reading them whole.
bool Fingerprint(int fd, Area& a, Scratch& s)
{
    const std::int64_t n = a.bytes();
    const std::size_t part = std::size_t(std::min<std::int64_t>(n, std::int64_t(kFingerprintBytes)));
    s.a.resize(2 * part);
    if (!ReadAt(fd, s.a.data(), part, a.at) || !ReadAt(fd, s.a.data() + part, part, a.at + n - std::int64_t(part)))
        return false;
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : s.a)
        hash = (hash ^ c) * 1099511628211ull;
    a.fingerprint = hash;
    return true;
}

// Gives an area pixels of its own; every byte is then read from the file,
// so they are not cleared first.
void MakeOwnPixels(Area& a)
{
    if (a.bytesPerPixel == 3 ? !a.colour.resizeForOverwrite(a.w, a.h) : !a.plane.resizeForOverwrite(a.w, a.h))
        throw std::bad_alloc();
}

// Reads the given areas into their own pixels, a few threads taking chunks
// of rows side by side. While an area's chunk is at hand, the same chunk of
// each area that may hold the same bytes (its candidates) is read and
// compared with it, so that the file is read once for both; differs[c] is
// set for a candidate c found to hold other bytes.
bool FillAreas(int fd, std::vector<Area>& areas, const std::vector<std::size_t>& own,
               const std::vector<std::vector<std::size_t>>& candidates, std::atomic<bool>* differs)
{
    struct Task {
        std::size_t area;
        int y0, rows;
        unsigned char* plane;   // plane areas: where the rows go
        std::uint32_t* colour;  // colour areas: where the rows go
    };
    std::vector<Task> tasks;
    for (std::size_t k : own) {
        Area& a = areas[k];
        const int rows = RowsPerChunk(a);
        unsigned char* plane = a.bytesPerPixel == 1 ? a.plane.overwriteBytes() : nullptr;
        std::uint32_t* colour =
            a.bytesPerPixel == 3 ? reinterpret_cast<std::uint32_t*>(a.colour.overwriteBytes()) : nullptr;
        for (int y0 = 0; y0 < a.h; y0 += rows)
            tasks.push_back(Task{k, y0, std::min(rows, a.h - y0), plane, colour});
    }
    return RunTasks(tasks.size(), [&](std::size_t i, Scratch& s) {
        const Task& t = tasks[i];
        const Area& a = areas[t.area];
        const std::size_t offset = std::size_t(t.y0) * std::size_t(a.w);
        const std::size_t len = std::size_t(t.rows) * std::size_t(a.w) * std::size_t(a.bytesPerPixel);
        const std::int64_t at = std::int64_t(offset) * a.bytesPerPixel;
        const unsigned char* stored;
        if (t.plane) {
            if (!ReadAt(fd, t.plane + offset, len, a.at + at))
                return false;
            stored = t.plane + offset;
        } else {
            s.a.resize(len);
            if (!ReadAt(fd, s.a.data(), len, a.at + at))
                return false;
            ExpandColour(s.a.data(), t.colour + offset, len / 3);
            stored = s.a.data();
        }
        for (std::size_t c : candidates[t.area]) {
            if (differs[c])
                continue;
            s.b.resize(len);
            if (!ReadAt(fd, s.b.data(), len, areas[c].at + at))
                return false;
            if (std::memcmp(stored, s.b.data(), len) != 0)
                differs[c] = true;
        }
        return true;
    });
}

// Reads every area: each is either found to hold the bytes of an earlier
// one and shares its pixels, or read into pixels of its own. False when the
// file could not be read.
bool ReadAreas(int fd, std::vector<Area>& areas)
{
    // An area whose first and last bytes match those of an earlier area of
    // its kind that has pixels of its own is that area's candidate: it is
    // compared while that one is read. The others get pixels of their own.
    std::vector<std::size_t> own;
    std::vector<std::vector<std::size_t>> candidates(areas.size());
    std::vector<int> candidateOf(areas.size(), -1);
    {
        Scratch s;
        for (std::size_t k = 0; k < areas.size(); ++k) {
            Area& a = areas[k];
            if (a.w == 0 || a.h == 0)
                continue;
            if (!Fingerprint(fd, a, s))
                return false;
            for (std::size_t j : own) {
                if (areas[j].sameKind(a) && areas[j].fingerprint == a.fingerprint) {
                    candidateOf[k] = int(j);
                    candidates[j].push_back(k);
                    break;
                }
            }
            if (candidateOf[k] < 0) {
                MakeOwnPixels(a);
                own.push_back(k);
            }
        }
    }
    const std::unique_ptr<std::atomic<bool>[]> differs(new std::atomic<bool>[areas.size()]{});
    if (!FillAreas(fd, areas, own, candidates, differs.get()))
        return false;

    // Candidates with other bytes are read on their own.
    std::vector<std::size_t> rest;
    for (std::size_t k = 0; k < areas.size(); ++k) {
        if (candidateOf[k] < 0)
            continue;
        if (differs[k]) {
            MakeOwnPixels(areas[k]);
            rest.push_back(k);
        } else {
            areas[k].same = candidateOf[k];
        }
    }
    if (!rest.empty() && !FillAreas(fd, areas, rest, std::vector<std::vector<std::size_t>>(areas.size()), differs.get()))
        return false;
    for (Area& a : areas) {
        if (a.same < 0)
            continue;
        const Area& e = areas[std::size_t(a.same)];
        a.colour = e.colour;
        a.plane = e.plane;
    }
    return true;
}

} // namespace

std::int64_t ProjectFileSize(const LayerStack& originals)
{
    std::int64_t size = kGrvpFirstBlock;
    for (const Layer& l : originals.layers())
        size += BlockSize(std::max(l.width(), 0), std::max(l.height(), 0));
    return size;
}

bool TFileGRVP::SaveToFile(const QString& path, const LayerStack& originals, const LayerStack& masks,
                           const std::vector<PhotoData>& layers, const ProjectHeader& header)
{
    error_.clear();
    const int count = originals.count();
    if (masks.count() != count || int(layers.size()) != count) {
        error_ = QStringLiteral("The layers of the project do not agree.");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const Layer& o = originals[i];
        const Layer& m = masks[i];
        const int w = std::max(o.width(), 0), h = std::max(o.height(), 0);
        if (!HasUsableAlpha(o) ||
            !((m.alpha.width() == w && m.alpha.height() == h) || (m.alpha.empty() && (w == 0 || h == 0)))) {
            error_ = QStringLiteral("The layers of the project do not agree.");
            return false;
        }
    }

    Header = header;
    Header.Version[kRecordTextBytes - 1] = 0;
    Header.LayerCount = count;

    QByteArray head(int(kGrvpFirstBlock), '\0');
    auto* p = reinterpret_cast<unsigned char*>(head.data());
    std::memcpy(p, Header.Version, kRecordTextBytes);
    binio::PutI32(p + 512, Header.LayerCount);
    binio::PutI32(p + 516, Header.FaceLayerIndex);
    binio::PutI32(p + 520, Header.OutputWidth);
    binio::PutI32(p + 524, Header.OutputHeight);

    QSaveFile out(path);
    if (!OpenForWriting(out) || !WriteFully(out, head.constData(), head.size())) {
        error_ = WriteFailureText(out);
        return false;
    }
    std::vector<unsigned char> buf;
    unsigned char small[kPhotoDataSize];
    for (int i = 0; i < count; ++i) {
        const Layer& o = originals[i];
        const int w = std::max(o.width(), 0), h = std::max(o.height(), 0);
        binio::PutI32(small, w);
        binio::PutI32(small + 4, h);
        if (!WriteFully(out, small, 8) || !WritePicture(out, o.bitmap, buf) || !WritePlane(out, o.alpha, w, h) ||
            !WritePlane(out, masks[i].alpha, w, h)) {
            error_ = WriteFailureText(out);
            return false;
        }
        WritePhotoData(layers[std::size_t(i)], small);
        if (!WriteFully(out, small, kPhotoDataSize)) {
            error_ = WriteFailureText(out);
            return false;
        }
    }
    if (!CommitWrite(out)) {
        error_ = WriteFailureText(out);
        return false;
    }
    return true;
}

bool TFileGRVP::LoadFromFile(const QString& path, LayerStack& originals, LayerStack& masks,
                             std::vector<PhotoData>& layers, ProjectHeader& header)
{
    error_.clear();
    declined_ = false;
    pastCaps_ = 0;
    const QString damaged = QStringLiteral("This is not a complete project file.");
    const QString corrupted = QStringLiteral("This file has been corrupted.");
    // Only a regular file is opened, and the open never waits: a pipe or a
    // device in the project's place is refused instead of waiting for a writer.
    const imaging::OpenResult opened = imaging::OpenRegularFile(QFile::encodeName(path).toStdString());
    if (opened.fd < 0) {
        error_ = opened.isFolder || opened.notRegular ? damaged : SystemErrorText(opened.error);
        return false;
    }
    const ProjectFd file(opened.fd);
    const std::int64_t size = std::int64_t(opened.size);
    unsigned char head[528];
    if (size < kGrvpFirstBlock || !ReadAt(file.fd, head, sizeof head, 0)) {
        error_ = damaged;
        return false;
    }
    ProjectHeader h;
    std::memcpy(h.Version, head, kRecordTextBytes - 1);
    h.LayerCount = binio::GetI32(head + 512);
    h.FaceLayerIndex = binio::GetI32(head + 516);
    h.OutputWidth = binio::GetI32(head + 520);
    h.OutputHeight = binio::GetI32(head + 524);
    if (h.LayerCount < 1 || h.LayerCount > (size - kGrvpFirstBlock) / kGrvpBlockOverhead) {
        error_ = damaged;
        return false;
    }
    // Removing a layer below a lifted face leaves the index past the layers,
    // so such files exist. A face index that names no face layer is taken as
    // "no face" (the face stays an ordinary layer); only a file whose layers
    // cannot be read is refused.
    if (!FaceIndexValid(h.FaceLayerIndex, h.LayerCount))
        h.FaceLayerIndex = -1;

    // First pass: every block's size must be sane and the blocks must fill
    // the file exactly. Nothing big is allocated before that holds.
    struct Block {
        int w, h;
        std::int64_t at;
    };
    std::vector<Block> blocks;
    blocks.reserve(std::size_t(h.LayerCount));
    std::vector<PhotoData> newRecords;
    newRecords.reserve(std::size_t(h.LayerCount));
    std::int64_t pos = kGrvpFirstBlock;
    for (int i = 0; i < h.LayerCount; ++i) {
        unsigned char wh[8];
        if (pos + kGrvpBlockOverhead > size || !ReadAt(file.fd, wh, 8, pos)) {
            error_ = damaged;
            return false;
        }
        const std::int32_t w = binio::GetI32(wh), hh = binio::GetI32(wh + 4);
        if (w < 0 || hh < 0 || w > imaging::kMaxSide || hh > imaging::kMaxSide || !imaging::SizeAllowed(w, hh)) {
            error_ = damaged;
            return false;
        }
        const std::int64_t block = BlockSize(w, hh);
        if (block > size - pos) {
            error_ = damaged;
            return false;
        }
        // The record's values must be ones a project of this picture can
        // hold; anything else marks a damaged file, refused before any of
        // its pixels are read.
        unsigned char rec[kPhotoDataSize];
        if (!ReadAt(file.fd, rec, kPhotoDataSize, pos + block - kPhotoDataSize)) {
            error_ = damaged;
            return false;
        }
        newRecords.push_back(ReadPhotoData(rec));
        if (!RecordSizesPossible(newRecords.back(), w, hh)) {
            error_ = corrupted;
            return false;
        }
        if (RecordAsksPastLayerCaps(newRecords.back(), w, hh))
            ++pastCaps_;
        blocks.push_back(Block{w, hh, pos});
        pos += block;
    }
    if (pos != size) {
        error_ = damaged;
        return false;
    }
    // What the project will hold, counted before any pixel buffer is made.
    std::vector<LayerHolding> holdings;
    holdings.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        holdings.push_back(LayerHolding{&newRecords[i], blocks[i].w, blocks[i].h});
    const ProjectHolding holding = CountProjectHolding(holdings, h.FaceLayerIndex);
    if (!holding.withinBudget()) {
        const std::int64_t needed = holding.bytesNeeded(), physical = PhysicalMemoryBytes();
        const QString name = QFileInfo(path).fileName();
        if (physical > 0 && needed > physical) {
            error_ = QStringLiteral("\"%1\" needs about %2 of memory to open, more than this computer has (%3).")
                         .arg(name, MemorySizeText(needed), MemorySizeText(physical));
            return false;
        }
        const QString question =
            QStringLiteral("\"%1\" needs about %2 of memory to open: its layers are drawn far larger than the "
                           "pictures it holds.\n\nOpen it anyway?")
                .arg(name, MemorySizeText(needed));
        if (ShowPrompt(question, QStringLiteral("Confirm"), PromptIcon::Question, PromptButtons::YesNoDefaultNo) !=
            PromptAnswer::Yes) {
            declined_ = true;
            return false;
        }
    }

    // The pixel areas: per block its colour rows, its alpha and its mask.
    std::vector<Area> areas;
    areas.reserve(3 * blocks.size());
    for (const Block& b : blocks) {
        const std::int64_t px = std::int64_t(b.w) * b.h;
        areas.emplace_back(b.at + 8, b.w, b.h, 3);
        areas.emplace_back(b.at + 8 + 3 * px, b.w, b.h, 1);
        areas.emplace_back(b.at + 8 + 4 * px, b.w, b.h, 1);
    }

    // Second pass, into new stacks; the caller's are replaced at the end.
    std::vector<Layer> newOriginals(blocks.size()), newMasks(blocks.size());
    try {
        if (!ReadAreas(file.fd, areas)) {
            error_ = damaged;
            return false;
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            Layer& o = newOriginals[i];
            Layer& m = newMasks[i];
            o.bitmap = areas[3 * i].colour;
            o.alpha = areas[3 * i + 1].plane;
            m.alpha = areas[3 * i + 2].plane;
            o.fitDisplayToBitmap();
            // The mask layer's colour is not used; it shows the picture, as
            // a template's mask layer does, without a copy.
            m.bitmap = o.bitmap;
            m.fitDisplayToBitmap();
        }
    } catch (const std::bad_alloc&) {
        error_ = QStringLiteral("There is not enough memory to open this project.");
        return false;
    }

    originals.layers() = std::move(newOriginals);
    masks.layers() = std::move(newMasks);
    originals.setCurrent(originals.count() - 1);
    masks.setCurrent(masks.count() - 1);
    layers = std::move(newRecords);
    Header = h;
    header = h;
    return true;
}
