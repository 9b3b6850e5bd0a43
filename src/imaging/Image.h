#pragma once
// Core picture types of the imaging layer. No Qt here: the GUI wraps the
// buffers without copying (Bitmap as QImage::Format_RGB32, Plane as
// QImage::Format_Grayscale8).

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace imaging {

// Allocates pixel memory through operator new, so that whatever watches the
// program's allocations sees picture buffers too. Large buffers are aligned
// for transparent huge pages, which makes first touching a big picture
// several times faster. The memory is not initialised. FreePixels takes the
// byte count given to AllocatePixels.
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* p, std::size_t bytes) noexcept;
// The bytes AllocatePixels takes for a buffer of this size once all of it is
// written: a large buffer may be rounded up to whole huge pages.
std::size_t AllocatedPixelBytes(std::size_t bytes);

// Pixel memory shared between copies and copied only when written (copy on
// write). Copying a buffer shares its bytes; the first write through a holder
// whose bytes are shared gives that holder a copy of its own first, so no
// holder ever sees another one's change. The count of holders is atomic:
// holders of the same bytes may live and write on different threads. One
// holder object is, as any object, used by one thread at a time; a function
// that writes one holder's rows from several threads calls detach() first.
class PixelBuffer {
public:
    PixelBuffer() noexcept = default;
    // bytes of memory of its own, not initialised (none for 0).
    explicit PixelBuffer(std::size_t bytes);
    PixelBuffer(const PixelBuffer& o) noexcept : block_(o.block_), data_(o.data_) { retain(); }
    PixelBuffer(PixelBuffer&& o) noexcept : block_(o.block_), data_(o.data_)
    {
        o.block_ = nullptr;
        o.data_ = nullptr;
    }
    PixelBuffer& operator=(const PixelBuffer& o) noexcept
    {
        PixelBuffer copy(o);
        swap(copy);
        return *this;
    }
    PixelBuffer& operator=(PixelBuffer&& o) noexcept
    {
        PixelBuffer moved(std::move(o));
        swap(moved);
        return *this;
    }
    ~PixelBuffer() { release(); }

    void swap(PixelBuffer& o) noexcept
    {
        std::swap(block_, o.block_);
        std::swap(data_, o.data_);
    }

    std::size_t size() const noexcept { return block_ ? block_->size : 0; }
    // Reading never copies.
    const std::uint8_t* data() const noexcept { return data_; }
    // Writing: makes the bytes this holder's own first (a copy when shared).
    std::uint8_t* mutableData()
    {
        detach();
        return data_;
    }
    // As mutableData, for a caller that overwrites every byte: shared bytes
    // are not copied, the holder gets fresh memory of the same size.
    std::uint8_t* overwriteData();
    void detach()
    {
        if (block_ && block_->refs.load(std::memory_order_acquire) != 1)
            detachSlow(true);
    }
    // True when another holder has the same bytes.
    bool isShared() const noexcept { return block_ && block_->refs.load(std::memory_order_acquire) != 1; }
    bool sharesWith(const PixelBuffer& o) const noexcept { return block_ && block_ == o.block_; }
    // True when both hold the same bytes (shared or not).
    bool sameBytes(const PixelBuffer& o) const noexcept;
    // Lets go of the bytes (size 0 then).
    void clear() noexcept
    {
        release();
        block_ = nullptr;
        data_ = nullptr;
    }

private:
    struct Block {
        std::atomic<int> refs;
        std::size_t size;
    };
    void retain() noexcept
    {
        if (block_)
            block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;
    void detachSlow(bool keepBytes);

    Block* block_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

// Largest picture any operation or decoder will allocate.
inline constexpr std::int64_t kMaxPixels = 200'000'000;
// Largest side accepted by operations that take a size from outside.
inline constexpr int kMaxSide = 65535;

// True when w x h is a size we may allocate (0 x 0 is allowed).
bool SizeAllowed(std::int64_t w, std::int64_t h);

// 32-bit pixels, bytes B, G, R, X in memory (little-endian 0xXXRRGGBB).
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int w, int h, std::uint32_t fill = 0xFF000000u);

    int width() const { return w_; }
    int height() const { return h_; }
    // Bytes per row; always width * 4 (rows are contiguous).
    int stride() const { return w_ * 4; }
    bool empty() const { return w_ <= 0 || h_ <= 0; }

    // Resizes to w x h (clamped to >= 0 and to the pixel cap; a refused size
    // gives 0 x 0) and fills every pixel with fill. Returns false when refused.
    bool reset(int w, int h, std::uint32_t fill = 0xFF000000u);
    // As reset, for a caller that then writes every pixel: the pixels are
    // left as they come.
    bool resizeForOverwrite(int w, int h);
    void fill(std::uint32_t pixel);

    // Pixels are shared between copies of a bitmap: the const accessors never
    // copy, the others give this bitmap pixels of its own first (see
    // PixelBuffer). A pointer from a non-const accessor stays this bitmap's
    // own until the bitmap is copied or changed in size.
    std::uint32_t* row(int y) { return reinterpret_cast<std::uint32_t*>(data_.mutableData()) + std::size_t(y) * w_; }
    const std::uint32_t* row(int y) const { return reinterpret_cast<const std::uint32_t*>(data_.data()) + std::size_t(y) * w_; }
    std::uint8_t* bytes() { return data_.mutableData(); }
    const std::uint8_t* bytes() const { return data_.data(); }
    const std::uint8_t* constBytes() const { return data_.data(); }
    std::size_t byteCount() const { return data_.size(); }
    // For a caller that writes every pixel: this bitmap's own memory, with
    // any contents (shared pixels are not copied first).
    std::uint8_t* overwriteBytes() { return data_.overwriteData(); }
    // Makes the pixels this bitmap's own now (before writing rows from
    // several threads).
    void detach() { data_.detach(); }
    // True when this bitmap and o show the same pixel memory.
    bool sharesPixelsWith(const Bitmap& o) const { return data_.sharesWith(o.data_); }
    const PixelBuffer& buffer() const { return data_; }

    bool operator==(const Bitmap& o) const;

private:
    int w_ = 0, h_ = 0;
    PixelBuffer data_;
};

// Helpers for the 0xXXRRGGBB pixel word.
inline constexpr std::uint32_t MakePixel(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r & 255) << 16) | (std::uint32_t(g & 255) << 8) | std::uint32_t(b & 255);
}
inline constexpr int PixelR(std::uint32_t p) { return int((p >> 16) & 255); }
inline constexpr int PixelG(std::uint32_t p) { return int((p >> 8) & 255); }
inline constexpr int PixelB(std::uint32_t p) { return int(p & 255); }

// 8-bit plane, one byte a pixel, rows contiguous (stride == width).
class Plane {
public:
    Plane() = default;
    Plane(int w, int h, std::uint8_t fill = 0);

    int width() const { return w_; }
    int height() const { return h_; }
    int stride() const { return w_; }
    bool empty() const { return w_ <= 0 || h_ <= 0; }

    bool reset(int w, int h, std::uint8_t fill = 0);
    bool resizeForOverwrite(int w, int h);
    void fill(std::uint8_t v);

    // Shared between copies as Bitmap's pixels are.
    std::uint8_t* row(int y) { return data_.mutableData() + std::size_t(y) * w_; }
    const std::uint8_t* row(int y) const { return data_.data() + std::size_t(y) * w_; }
    std::uint8_t* bytes() { return data_.mutableData(); }
    const std::uint8_t* bytes() const { return data_.data(); }
    const std::uint8_t* constBytes() const { return data_.data(); }
    std::size_t byteCount() const { return data_.size(); }
    std::uint8_t* overwriteBytes() { return data_.overwriteData(); }
    void detach() { data_.detach(); }
    bool sharesPixelsWith(const Plane& o) const { return data_.sharesWith(o.data_); }
    const PixelBuffer& buffer() const { return data_; }

    bool operator==(const Plane& o) const;

private:
    int w_ = 0, h_ = 0;
    PixelBuffer data_;
};

// One layer of a view: colour and alpha kept apart (never premultiplied).
struct Layer {
    Bitmap bitmap;
    Plane alpha;            // same size as bitmap; 255 = opaque
    int posX = 0;           // position in view pixels, may be negative
    int posY = 0;
    int displayWidth = 0;   // displayed (stretched) size; equals the bitmap size
    int displayHeight = 0;  //   unless the layer is stretched
    int transparency = 255; // whole-layer opacity 0..255
    bool visible = true;
    bool locked = false;
    bool selectable = true;

    int width() const { return bitmap.width(); }
    int height() const { return bitmap.height(); }
    bool empty() const { return bitmap.empty(); }

    // Resizes bitmap and alpha to w x h (colour fill, alpha fill) and sets the
    // displayed size to match. Returns false when the size is refused (0 x 0 then).
    bool reset(int w, int h, std::uint32_t fill = 0xFF000000u, std::uint8_t alphaFill = 255);
    // Displayed size back to the bitmap size.
    void fitDisplayToBitmap() { displayWidth = bitmap.width(); displayHeight = bitmap.height(); }
    // Makes the alpha plane match the bitmap size (filled with 255 when resized).
    void ensureAlpha();
    // Copies pixels and alpha from another layer, keeping this layer's position,
    // transparency and flags; the displayed size follows the new bitmap size.
    void assignPicture(const Layer& other);
};

// An off-screen view: an ordered list of layers, bottom first. Never empty: a
// fresh or cleared stack holds one layer with a 0 x 0 bitmap.
class LayerStack {
public:
    LayerStack();

    int count() const { return int(layers_.size()); }
    Layer& at(int i) { return layers_.at(std::size_t(i)); }
    const Layer& at(int i) const { return layers_.at(std::size_t(i)); }
    Layer& operator[](int i) { return layers_[std::size_t(i)]; }
    const Layer& operator[](int i) const { return layers_[std::size_t(i)]; }
    bool valid(int i) const { return i >= 0 && i < count(); }

    int current() const { return current_; }
    void setCurrent(int i);           // clamped to a valid index
    Layer& currentLayer() { return layers_[std::size_t(current_)]; }

    // Appends a layer (default: empty) and makes it current. Returns its index.
    int append(Layer layer = Layer());
    // Inserts at index (clamped to 0..count) and makes it current.
    int insert(int index, Layer layer = Layer());
    // Removes index; the stack keeps at least one (empty) layer. Current stays
    // on the same layer where possible, else moves to the one below.
    void remove(int index);
    // Moves the layer at from to index to (both clamped).
    void move(int from, int to);
    // Replaces layer index (or appends when index == count) with a copy of
    // other.at(otherIndex).
    void copyFrom(const LayerStack& other, int otherIndex, int index);
    // Back to one empty layer.
    void clear();

    std::vector<Layer>& layers() { return layers_; }
    const std::vector<Layer>& layers() const { return layers_; }

private:
    std::vector<Layer> layers_;
    int current_ = 0;
};

// Integer rectangle, right and bottom inclusive (as the records store them).
struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool isEmpty() const { return right < left || bottom < top; }
};

} // namespace imaging
