/*
 * Opens regular files for reading without getting stuck on pipes, words a refusal for the user,
 * and moves whole buffers to and from files. An OpenResult holds either a descriptor, which the
 * caller must close, or the reason there is none: a flag for the wrong kind of file, else an errno
 * value. ReadSmallRegularFile builds on OpenRegularFile and closes the descriptor itself.
 */
#include "imaging/FileOpen.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {

OpenResult OpenRegularFile(const std::string& path)
{
    OpenResult result;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.isFolder = S_ISDIR(st.st_mode);
        result.notRegular = !result.isFolder;
        ::close(fd);
        return result;
    }
    // The flags are read first so that clearing O_NONBLOCK leaves the others as they are.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.fd = fd;
    result.size = static_cast<unsigned long long>(st.st_size);
    return result;
}

std::string OpenFailureText(const std::string& path, const OpenResult& result)
{
    // The kind of file is tested first because error is still 0 for such a refusal.
    if (result.isFolder)
        return "Unable to open " + path + " (it is a folder).";
    if (result.notRegular)
        return "Unable to open " + path + " (it is not a file).";
    return "Unable to open " + path + " (" + std::strerror(result.error) + ").";
}

int WriteAllTo(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC; // a regular file that takes nothing more is full
        // A short write: the next one tells why the disk stopped taking data.
        p += n;
        size -= std::size_t(n);
    }
    return 0;
}

bool ReadSmallRegularFile(const std::string& path, std::size_t maxBytes, std::string& text)
{
    const OpenResult in = OpenRegularFile(path);
    if (in.fd < 0)
        return false;
    // Checked before the resize, so an oversized file costs no memory.
    bool ok = in.size <= maxBytes;
    if (ok) {
        text.resize(std::size_t(in.size));
        // One pread must bring the whole size; a file that shrank since the open gives fewer bytes
        // and counts as failed.
        ok = ::pread(in.fd, text.data(), text.size(), 0) == ssize_t(text.size());
    }
    ::close(in.fd);
    if (!ok)
        text.clear();
    return ok;
}

} // namespace imaging
