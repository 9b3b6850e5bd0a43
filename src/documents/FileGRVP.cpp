#include "documents/FileGRVP.h"

#include "documents/BinaryIO.h"
#include "documents/SaveFileWrite.h"
#include "imaging/Parallel.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using imaging::Layer;
using imaging::LayerStack;

constexpr qint64 kIoChunk = 8 << 20;   // bytes converted and written per call
constexpr std::size_t kReadThreads = 4;

bool ReadExact(QIODevice& f, void* data, qint64 n) { return n == 0 || f.read(static_cast<char*>(data), n) == n; }
bool WriteAll(QIODevice& f, const void* data, qint64 n) { return WriteFully(f, data, n); }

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
        if (!WriteAll(out, buf.data(), qint64(rows) * w * 3))
            return false;
    }
    return true;
}

bool ReadPicture(QIODevice& in, imaging::Bitmap& bmp, std::vector<unsigned char>& buf)
{
    const int w = bmp.width(), h = bmp.height();
    if (w <= 0 || h <= 0)
        return true;
    const int rowsPerChunk = int(std::clamp<qint64>(kIoChunk / (qint64(w) * 3), 1, h));
    buf.resize(std::size_t(rowsPerChunk) * std::size_t(w) * 3);
    for (int y0 = 0; y0 < h; y0 += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, h - y0);
        if (!ReadExact(in, buf.data(), qint64(rows) * w * 3))
            return false;
        imaging::ParallelRows(rows, w, [&](int a, int b) {
            for (int r = a; r < b; ++r) {
                const unsigned char* s = buf.data() + std::size_t(r) * std::size_t(w) * 3;
                std::uint32_t* d = bmp.row(y0 + r);
                for (int x = 0; x < w; ++x) {
                    d[x] = 0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
                    s += 3;
                }
            }
        });
    }
    return true;
}

// An alpha plane of w x h; a layer without one counts as opaque.
bool WritePlane(QIODevice& out, const imaging::Plane& plane, int w, int h)
{
    const qint64 n = qint64(w) * h;
    if (plane.width() == w && plane.height() == h)
        return WriteAll(out, plane.bytes(), n);
    const std::vector<unsigned char> opaque(std::size_t(std::min(n, kIoChunk)), 255);
    for (qint64 left = n; left > 0;) {
        const qint64 step = std::min<qint64>(left, qint64(opaque.size()));
        if (!WriteAll(out, opaque.data(), step))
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
    if (!OpenForWriting(out) || !WriteAll(out, head.constData(), head.size())) {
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
        if (!WriteAll(out, small, 8) || !WritePicture(out, o.bitmap, buf) || !WritePlane(out, o.alpha, w, h) ||
            !WritePlane(out, masks[i].alpha, w, h)) {
            error_ = WriteFailureText(out);
            return false;
        }
        WritePhotoData(layers[std::size_t(i)], small);
        if (!WriteAll(out, small, kPhotoDataSize)) {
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
    const QString damaged = QStringLiteral("This is not a complete project file.");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    unsigned char head[528];
    if (size < kGrvpFirstBlock || !ReadExact(f, head, sizeof head)) {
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
    // the file exactly.
    struct Block {
        int w, h;
        std::int64_t at;
    };
    std::vector<Block> blocks;
    blocks.reserve(std::size_t(h.LayerCount));
    std::int64_t pos = kGrvpFirstBlock;
    for (int i = 0; i < h.LayerCount; ++i) {
        unsigned char wh[8];
        if (pos + kGrvpBlockOverhead > size || !f.seek(pos) || !ReadExact(f, wh, 8)) {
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
        blocks.push_back(Block{w, hh, pos});
        pos += block;
    }
    if (pos != size) {
        error_ = damaged;
        return false;
    }

    // Second pass: read into new stacks; the caller's are replaced at the end.
    // Blocks are independent, so a few threads read them side by side, each
    // through its own handle.
    std::vector<Layer> newOriginals(blocks.size()), newMasks(blocks.size());
    std::vector<PhotoData> newRecords(blocks.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false}, outOfMemory{false};
    auto readBlocks = [&] {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            failed = true;
            return;
        }
        std::vector<unsigned char> buf;
        unsigned char rec[kPhotoDataSize];
        for (std::size_t i = next++; i < blocks.size() && !failed; i = next++) {
            const Block& b = blocks[i];
            Layer& o = newOriginals[i];
            Layer& m = newMasks[i];
            const qint64 plane = qint64(b.w) * b.h;
            // Every byte is read from the file: the pictures are not cleared
            // first. The mask layer's colour is not used; it shows the
            // picture, as a template's mask layer does, without a copy.
            if (!o.bitmap.resizeForOverwrite(b.w, b.h) || !o.alpha.resizeForOverwrite(b.w, b.h) ||
                !m.alpha.resizeForOverwrite(b.w, b.h) || !in.seek(b.at + 8) || !ReadPicture(in, o.bitmap, buf) ||
                !ReadExact(in, o.alpha.bytes(), plane) || !ReadExact(in, m.alpha.bytes(), plane) ||
                !ReadExact(in, rec, kPhotoDataSize)) {
                failed = true;
                return;
            }
            o.fitDisplayToBitmap();
            m.bitmap = o.bitmap;
            m.fitDisplayToBitmap();
            newRecords[i] = ReadPhotoData(rec);
        }
    };
    auto reader = [&] {
        try {
            readBlocks();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            failed = true;
        }
    };
    const std::size_t threads =
        std::min<std::size_t>({blocks.size(), std::max(1u, std::thread::hardware_concurrency()), kReadThreads});
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(reader);
        } catch (const std::system_error&) {
            break; // the calling thread reads what is left
        }
    }
    reader();
    for (std::thread& t : workers)
        t.join();
    if (failed) {
        error_ = outOfMemory ? QStringLiteral("There is not enough memory to open this project.") : damaged;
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
