#pragma once
// Core picture types of the imaging layer. No Qt here: the GUI wraps the
// buffers without copying (Bitmap as QImage::Format_RGB32, Plane as
// QImage::Format_Grayscale8).

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace imaging {

// Allocates pixel memory. Large buffers are aligned for transparent huge
// pages, which makes first touching a big picture several times faster, and
// elements are not value-initialised on resize (the owner fills them once).
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* p) noexcept;

template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() noexcept = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocatePixels(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { FreePixels(p); }
    template <typename U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
    template <typename U>
    bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

using PixelBytes = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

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
    void fill(std::uint32_t pixel);

    std::uint32_t* row(int y) { return reinterpret_cast<std::uint32_t*>(data_.data()) + std::size_t(y) * w_; }
    const std::uint32_t* row(int y) const { return reinterpret_cast<const std::uint32_t*>(data_.data()) + std::size_t(y) * w_; }
    std::uint8_t* bytes() { return data_.data(); }
    const std::uint8_t* bytes() const { return data_.data(); }
    std::size_t byteCount() const { return data_.size(); }

    bool operator==(const Bitmap& o) const { return w_ == o.w_ && h_ == o.h_ && data_ == o.data_; }

private:
    int w_ = 0, h_ = 0;
    PixelBytes data_;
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
    void fill(std::uint8_t v);

    std::uint8_t* row(int y) { return data_.data() + std::size_t(y) * w_; }
    const std::uint8_t* row(int y) const { return data_.data() + std::size_t(y) * w_; }
    std::uint8_t* bytes() { return data_.data(); }
    const std::uint8_t* bytes() const { return data_.data(); }
    std::size_t byteCount() const { return data_.size(); }

    bool operator==(const Plane& o) const { return w_ == o.w_ && h_ == o.h_ && data_ == o.data_; }

private:
    int w_ = 0, h_ = 0;
    PixelBytes data_;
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
