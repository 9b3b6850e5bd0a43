/*
 * Holds the storage behind the picture types. Pixel bytes live in a PixelBuffer, whose counted
 * block is shared by copies until one of them writes; Bitmap and Plane add a width and height and
 * reach the bytes through it. Their sizes pass SizeAllowed before memory is reserved, and a
 * refused size leaves a 0 x 0 picture. Layer's methods bring alpha and displayed size in step with
 * the bitmap, and LayerStack adjusts its current index as layers come and go.
 */
#include "imaging/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/mman.h>

namespace imaging {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

std::size_t AllocatedPixelBytes(std::size_t bytes)
{
    if (bytes < kHugePage)
        return std::max<std::size_t>(bytes, 1);
    // Rounded up to whole huge pages where that adds at most half the size.
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // 3 MiB becomes 4 MiB, as the extra 1 MiB is within half of 3; 2.5 MiB stays as it is, since
    // 1.5 MiB more exceeds 1.25.
    return whole - bytes <= bytes / 2 ? whole : bytes;
}

void* AllocatePixels(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes >= kHugePage) {
        // Aligned for transparent huge pages: a fresh 4 KB page costs a
        // fault of its own, a huge page one fault for 512 of them. The
        // buffer is rounded up to whole huge pages where that adds at most
        // half its size; else only its whole huge pages are huge.
        const std::size_t rounded = AllocatedPixelBytes(bytes);
        void* p = ::operator new(rounded, std::align_val_t(kHugePage));
        madvise(p, rounded / kHugePage * kHugePage, MADV_HUGEPAGE); // advice only; failure is harmless
        return p;
    }
    return ::operator new(bytes);
}

void FreePixels(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    // Must be the same test as in AllocatePixels: aligned memory has to go back through the
    // aligned delete.
    if (bytes >= kHugePage)
        ::operator delete(p, std::align_val_t(kHugePage));
    else
        ::operator delete(p);
}

// ---- PixelBuffer ----

PixelBuffer::PixelBuffer(std::size_t bytes)
{
    if (bytes == 0)
        return;
    data_ = static_cast<std::uint8_t*>(AllocatePixels(bytes));
    try {
        // If this throws, the destructor will not run, so the pixels are freed by hand.
        block_ = new Block{{1}, bytes};
    } catch (...) {
        FreePixels(data_, bytes);
        data_ = nullptr;
        throw;
    }
}

void PixelBuffer::release() noexcept
{
    // The holder that takes the count from 1 to 0 frees the memory; the acquire-release ordering
    // makes the other holders' last accesses happen before that.
    if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FreePixels(data_, block_->size);
        delete block_;
    }
}

void PixelBuffer::detachSlow(bool keepBytes)
{
    // Allocated before anything changes, so a failed allocation leaves this holder as it was.
    // After the swap, own drops the old reference on leaving.
    PixelBuffer own(block_->size);
    if (keepBytes)
        std::memcpy(own.data_, data_, block_->size);
    swap(own);
}

bool PixelBuffer::sameBytes(const PixelBuffer& o) const noexcept
{
    // Two empty buffers have equal null blocks and do not reach memcmp.
    return size() == o.size() && (block_ == o.block_ || std::memcmp(data_, o.data_, size()) == 0);
}

std::uint8_t* PixelBuffer::overwriteData()
{
    if (block_ && block_->refs.load(std::memory_order_acquire) != 1)
        detachSlow(false);
    return data_;
}

bool SizeAllowed(std::int64_t w, std::int64_t h)
{
    // Bounding the sides first keeps the product within 64 bits. 20000 x 10000 is exactly the cap
    // and passes; 20000 x 10001 does not.
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide)
        return false;
    return w * h <= kMaxPixels;
}

// ---- Bitmap ----

Bitmap::Bitmap(int w, int h, std::uint32_t fill) { reset(w, h, fill); }

namespace {

// Gives buf exactly bytes of memory that only it holds; the contents are
// left to the caller.
void Reserve(PixelBuffer& buf, std::size_t bytes)
{
    if (buf.size() != bytes) {
        buf.clear(); // the old bytes go before the new ones come
        buf = PixelBuffer(bytes);
    }
    else
        buf.overwriteData();
}

} // namespace

bool Bitmap::resizeForOverwrite(int w, int h)
{
    // A size with one zero side, such as 0 x 5, is accepted and returns true, but is stored as 0 x
    // 0.
    bool ok = SizeAllowed(w, h);
    if (!ok || w == 0 || h == 0) {
        w_ = h_ = 0;
        data_.clear();
        return ok;
    }
    Reserve(data_, std::size_t(w) * std::size_t(h) * 4);
    w_ = w;
    h_ = h;
    return true;
}

bool Bitmap::reset(int w, int h, std::uint32_t fill)
{
    if (!resizeForOverwrite(w, h))
        return false;
    this->fill(fill);
    return true;
}

void Bitmap::fill(std::uint32_t pixel)
{
    if (empty())
        return;
    auto* p = reinterpret_cast<std::uint32_t*>(data_.overwriteData());
    std::fill(p, p + std::size_t(w_) * std::size_t(h_), pixel);
}

bool Bitmap::operator==(const Bitmap& o) const { return w_ == o.w_ && h_ == o.h_ && data_.sameBytes(o.data_); }

// ---- Plane ----

Plane::Plane(int w, int h, std::uint8_t fill) { reset(w, h, fill); }

bool Plane::resizeForOverwrite(int w, int h)
{
    bool ok = SizeAllowed(w, h);
    if (!ok || w == 0 || h == 0) {
        w_ = h_ = 0;
        data_.clear();
        return ok;
    }
    Reserve(data_, std::size_t(w) * std::size_t(h));
    w_ = w;
    h_ = h;
    return true;
}

bool Plane::reset(int w, int h, std::uint8_t fill)
{
    if (!resizeForOverwrite(w, h))
        return false;
    this->fill(fill);
    return true;
}

void Plane::fill(std::uint8_t v)
{
    if (data_.size() > 0)
        std::memset(data_.overwriteData(), v, data_.size());
}

bool Plane::operator==(const Plane& o) const { return w_ == o.w_ && h_ == o.h_ && data_.sameBytes(o.data_); }

// ---- Layer ----

bool Layer::reset(int w, int h, std::uint32_t fill, std::uint8_t alphaFill)
{
    bool ok = bitmap.reset(w, h, fill);
    // Takes the size the bitmap really got, so a refused size leaves both at 0 x 0.
    alpha.reset(bitmap.width(), bitmap.height(), alphaFill);
    fitDisplayToBitmap();
    return ok;
}

void Layer::ensureAlpha()
{
    // Alpha of another size is replaced, not scaled; its old values are lost.
    if (alpha.width() != bitmap.width() || alpha.height() != bitmap.height())
        alpha.reset(bitmap.width(), bitmap.height(), 255);
}

void Layer::assignPicture(const Layer& other)
{
    if (&other == this)
        return;
    bitmap = other.bitmap;
    alpha = other.alpha;
    ensureAlpha();
    fitDisplayToBitmap();
}

// ---- LayerStack ----

LayerStack::LayerStack() { layers_.emplace_back(); }

void LayerStack::setCurrent(int i) { current_ = std::clamp(i, 0, count() - 1); }

int LayerStack::append(Layer layer)
{
    layers_.push_back(std::move(layer));
    current_ = count() - 1;
    return current_;
}

int LayerStack::insert(int index, Layer layer)
{
    index = std::clamp(index, 0, count());
    layers_.insert(layers_.begin() + index, std::move(layer));
    current_ = index;
    return index;
}

void LayerStack::remove(int index)
{
    if (!valid(index))
        return;
    layers_.erase(layers_.begin() + index);
    if (layers_.empty())
        layers_.emplace_back();
    // With four layers and current 3, removing 1 makes it 2, still the same layer; removing 3
    // makes it 2, the new top. Removing a current layer that has one above keeps the index, which
    // then names that one.
    if (current_ > index || current_ >= count())
        current_ = std::max(0, current_ - 1);
}

void LayerStack::move(int from, int to)
{
    if (!valid(from))
        return;
    to = std::clamp(to, 0, count() - 1);
    if (from == to)
        return;
    // The final index is counted after the erase. current_ follows its layer: in A B C D with C
    // current, moving 0 to 3 gives B C D A, and current_ goes from 2 to 1.
    Layer l = std::move(layers_[std::size_t(from)]);
    layers_.erase(layers_.begin() + from);
    layers_.insert(layers_.begin() + to, std::move(l));
    if (current_ == from)
        current_ = to;
    else if (from < current_ && to >= current_)
        --current_;
    else if (from > current_ && to <= current_)
        ++current_;
}

void LayerStack::copyFrom(const LayerStack& other, int otherIndex, int index)
{
    if (!other.valid(otherIndex))
        return;
    // Unlike append, this leaves current_ alone; an index past count() or below 0 is ignored.
    if (index == count())
        layers_.push_back(other.at(otherIndex));
    else if (valid(index))
        layers_[std::size_t(index)] = other.at(otherIndex);
}

void LayerStack::clear()
{
    layers_.clear();
    layers_.emplace_back();
    current_ = 0;
}

} // namespace imaging
