#include "imaging/PictureIO.h"

#include "imaging/CodecsInternal.h"
#include "imaging/FileOpen.h"
#include "imaging/MarkedWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {

namespace codec {

std::string TooLargeText(std::int64_t w, std::int64_t h)
{
    return "The picture is too large to open (" + std::to_string(w) + " x " + std::to_string(h) + " pixels).";
}

bool CheckSize(std::int64_t w, std::int64_t h, const DecodeOptions& opt, std::string& error)
{
    if (w <= 0 || h <= 0) {
        error = kErrDamaged;
        return false;
    }
    if (!SizeAllowed(w, h) || w * h > std::min(opt.maxPixels, kMaxPixels)) {
        error = TooLargeText(w, h);
        return false;
    }
    return true;
}

bool TryReset(Layer& layer, int w, int h, std::uint32_t fill, std::uint8_t alphaFill) noexcept
{
    try {
        return layer.reset(w, h, fill, alphaFill);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const Plane* AlphaOf(const Layer& picture)
{
    const Plane& a = picture.alpha;
    if (a.width() != picture.bitmap.width() || a.height() != picture.bitmap.height() || a.empty())
        return nullptr;
    return &a;
}

bool AnyAlphaBelow(const Layer& picture, int limit)
{
    const Plane* a = AlphaOf(picture);
    if (!a)
        return false;
    const std::uint8_t* p = a->bytes();
    return std::any_of(p, p + a->byteCount(), [limit](std::uint8_t v) { return v < limit; });
}

bool DecodeAny(const std::uint8_t* data, std::size_t size, const DecodeOptions& opt, DecodeResult& result,
               std::string& error)
{
    try {
        switch (SniffFormat(data, size)) {
        case PictureFormat::Jpeg: return DecodeJpeg(data, size, opt, result, error);
        case PictureFormat::Png: return DecodePng(data, size, opt, result, error);
        case PictureFormat::Bmp: return DecodeBmp(data, size, opt, result, error);
        case PictureFormat::Gif: return DecodeGif(data, size, opt, result, error);
        case PictureFormat::Psd: return DecodePsd(data, size, opt, result, error);
        case PictureFormat::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
        error = kErrNoMemory;
        return false;
    }
    error = kErrNotPicture;
    return false;
}

} // namespace codec

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Reads at most maxBytes of the file (all of it when maxBytes is 0) in as few
// reads as the system allows. fileSize receives the whole file's size.
bool ReadFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& data,
              std::uint64_t& fileSize, std::string& error)
{
    // Files above this are no picture we would accept (the pixel cap at 8
    // bytes a pixel, the largest any of our formats stores).
    constexpr std::uint64_t kMaxFileBytes = std::uint64_t(kMaxPixels) * 8;

    // Never a blocking open: a pipe under a picture's name is refused at once.
    const OpenResult opened = OpenRegularFile(path);
    if (opened.fd < 0) {
        error = OpenFailureText(path, opened);
        return false;
    }
    const int fd = opened.fd;
    fileSize = std::uint64_t(opened.size);
    if (fileSize > kMaxFileBytes) {
        ::close(fd);
        error = "The file " + path + " is too large to be a picture Grinvale can read.";
        return false;
    }
    std::size_t want = std::size_t(fileSize);
    if (maxBytes > 0)
        want = std::min(want, maxBytes);
    try {
        data.resize(want);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        error = codec::kErrNoMemory;
        return false;
    }
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, data.data() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            error = "Unable to read " + path + " (" + ErrnoText(e) + ").";
            return false;
        }
        if (n == 0)
            break; // the file shrank while we read it
        got += std::size_t(n);
    }
    ::close(fd);
    data.resize(got);
    return true;
}

void TakeResult(codec::DecodeResult& result, Layer& out)
{
    Layer fresh;
    fresh.bitmap = std::move(result.layer.bitmap);
    fresh.alpha = std::move(result.layer.alpha);
    fresh.ensureAlpha();
    fresh.fitDisplayToBitmap();
    out = std::move(fresh);
}

void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Writes bytes to path, replacing an existing file only once the new one is
// complete, as a plain save does: through every link to the file it finally
// names, whose permissions the new file keeps. The picture is written into an
// unnamed temporary file in that file's folder, which is only linked into
// place when complete, so a save that is killed half-way leaves no file
// behind. Replacing a file needs a name for the new one first: a hidden
// temporary name beside it under the program's mark, which a write note in
// path's own folder announces when that file lies in another folder (so the
// repair of path's folder finds it). Where the file system cannot make
// unnamed files, the named temporary file is used from the start.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& error)
{
    auto fail = [&](int err) {
        error = "Unable to write to " + path + " (" + ErrnoText(err) + ").";
        return false;
    };
    int failure = 0;
    const std::string target = FinalFileOf(path, failure);
    if (target.empty())
        return fail(failure);
    const std::string folder = FolderOf(target);

    std::string note;  // the write note, when one had to be left
    std::string temp;  // the named temporary file, when one had to be made
    auto name = [&]() { return NextAnnouncedTemporary(path, folder, temp, note); };
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL)
            return fail(e);
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            if (const int noted = name(); noted != 0)
                return fail(noted);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            const int e = errno;
            if (!note.empty())
                ::unlink(note.c_str());
            return fail(e);
        }
    }
    // Keep the permissions of a file we replace.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);

    failure = WriteAllTo(fd, bytes.data(), bytes.size());
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (failure == 0 && temp.empty()) {
        // Give the finished file a name: the target itself when there is
        // none yet, else a temporary one that then replaces the target.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            ::close(fd);
            return true;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (const int noted = name(); noted != 0) {
                failure = noted;
                temp.clear();
                break;
            }
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            const int e = errno;
            temp.clear();
            if (e != EEXIST) {
                failure = e;
                break;
            }
        }
        if (failure == 0 && temp.empty())
            failure = EEXIST;
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0 && !temp.empty())
        ::unlink(temp.c_str());
    if (!note.empty())
        ::unlink(note.c_str());
    return failure == 0 || fail(failure);
}

} // namespace

PictureFormat FormatFromExtension(const std::string& path)
{
    std::string_view name(path);
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return PictureFormat::Unknown;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (ext == "jpg" || ext == "jpeg")
        return PictureFormat::Jpeg;
    if (ext == "png")
        return PictureFormat::Png;
    if (ext == "bmp")
        return PictureFormat::Bmp;
    if (ext == "gif")
        return PictureFormat::Gif;
    if (ext == "psd")
        return PictureFormat::Psd;
    return PictureFormat::Unknown;
}

PictureFormat SniffFormat(const unsigned char* data, std::size_t size)
{
    auto starts = [&](std::string_view magic) {
        return data && size >= magic.size() && std::memcmp(data, magic.data(), magic.size()) == 0;
    };
    if (starts("\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (starts("GIF87a") || starts("GIF89a"))
        return PictureFormat::Gif;
    if (starts("8BPS"))
        return PictureFormat::Psd;
    if (starts("BM"))
        return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

bool DecodePicture(const unsigned char* data, std::size_t size, Layer& out, std::string* error, int minSide)
{
    codec::DecodeOptions opt;
    opt.minSide = std::max(0, minSide);
    codec::DecodeResult result;
    std::string text;
    if (!codec::DecodeAny(data, size, opt, result, text)) {
        SetError(error, std::move(text));
        return false;
    }
    TakeResult(result, out);
    return true;
}

bool LoadPictureScaled(const std::string& path, int minSide, Layer& out, int& storedW, int& storedH,
                       std::string* error)
{
    std::vector<std::uint8_t> data;
    std::uint64_t fileSize = 0;
    std::string text;
    if (!ReadFile(path, 0, data, fileSize, text)) {
        SetError(error, std::move(text));
        return false;
    }
    codec::DecodeOptions opt;
    opt.minSide = std::max(0, minSide);
    codec::DecodeResult result;
    if (!codec::DecodeAny(data.data(), data.size(), opt, result, text)) {
        SetError(error, std::move(text));
        return false;
    }
    storedW = result.width;
    storedH = result.height;
    TakeResult(result, out);
    return true;
}

bool LoadPictureScaled(const std::string& path, int minSide, Layer& out, std::string* error)
{
    int w = 0, h = 0;
    return LoadPictureScaled(path, minSide, out, w, h, error);
}

bool LoadPicture(const std::string& path, Layer& out, std::string* error)
{
    return LoadPictureScaled(path, 0, out, error);
}

bool PictureSize(const std::string& path, int& w, int& h, std::string* error)
{
    // The size sits near the start of every format; a JPEG may carry large
    // metadata before its frame header, so fall back to the whole file.
    constexpr std::size_t kHead = 1 << 20;
    std::vector<std::uint8_t> data;
    std::uint64_t fileSize = 0;
    std::string text;
    if (!ReadFile(path, kHead, data, fileSize, text)) {
        SetError(error, std::move(text));
        return false;
    }
    codec::DecodeOptions opt;
    opt.headerOnly = true;
    opt.maxPixels = kMaxPixels;
    codec::DecodeResult result;
    bool ok = codec::DecodeAny(data.data(), data.size(), opt, result, text);
    if (!ok && fileSize > data.size()) {
        if (!ReadFile(path, 0, data, fileSize, text)) {
            SetError(error, std::move(text));
            return false;
        }
        ok = codec::DecodeAny(data.data(), data.size(), opt, result, text);
    }
    if (!ok) {
        SetError(error, std::move(text));
        return false;
    }
    w = result.width;
    h = result.height;
    return true;
}

bool EncodePicture(PictureFormat format, const Layer& picture, std::string& out, std::string* error,
                   int jpegQuality)
{
    if (picture.bitmap.empty()) {
        SetError(error, codec::kErrEmptyPicture);
        return false;
    }
    std::string bytes;
    std::string text;
    bool ok = false;
    try {
        switch (format) {
        case PictureFormat::Jpeg: ok = codec::EncodeJpeg(picture, std::clamp(jpegQuality, 1, 100), bytes, text); break;
        case PictureFormat::Png: ok = codec::EncodePng(picture, bytes, text); break;
        case PictureFormat::Bmp: ok = codec::EncodeBmp(picture, bytes, text); break;
        case PictureFormat::Gif: ok = codec::EncodeGif(picture, bytes, text); break;
        case PictureFormat::Psd: ok = codec::EncodePsd(picture, bytes, text); break;
        case PictureFormat::Unknown: text = "Grinvale cannot write pictures of this type."; break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        text = codec::kErrNoMemory;
    }
    if (!ok) {
        SetError(error, std::move(text));
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool SavePicture(const std::string& path, const Layer& picture, std::string* error)
{
    PictureFormat format = FormatFromExtension(path);
    if (format == PictureFormat::Unknown) {
        SetError(error, "Unable to write to " + path +
                            " (the extension names no picture type Grinvale can write: use .jpg, .bmp, .png, "
                            ".gif or .psd).");
        return false;
    }
    std::string bytes;
    std::string text;
    if (!EncodePicture(format, picture, bytes, &text)) {
        SetError(error, "Unable to write to " + path + " (" + text + ")");
        return false;
    }
    if (!WriteFileReplacing(path, bytes, text)) {
        SetError(error, std::move(text));
        return false;
    }
    return true;
}

} // namespace imaging
