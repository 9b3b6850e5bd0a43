/*
 * Names temporary files so they can be recognised later, records them in small note files, and
 * removes them again. FinalFileOf follows links to the file really meant. NextAnnouncedTemporary
 * names a temporary in the final folder it is given and, when the asked path lies in another
 * folder, leaves a note there through LeaveWriteNote. ReadWriteNote turns such a note back into a
 * WriteNote, and RemoveMarkedTemporary deletes a file whose name carries the marks.
 */
#include "imaging/MarkedWrite.h"

#include "imaging/FileOpen.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {

namespace {

constexpr char kNoteHeading[] = "grinvale write";
// The system's own bound on the links of one path.
constexpr int kMaxLinks = 40;
constexpr std::size_t kMaxNoteBytes = 64 * 1024;

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, const char* end)
{
    const std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string FinalFileOf(const std::string& path, int& error)
{
    error = 0;
    std::string current = path;
    // There are 41 rounds: up to 40 links are followed, and the last round looks at what the 40th
    // names. A 41st link ends in ELOOP.
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        // A missing file is an answer too: a link to nothing yields the name it points at, with
        // error 0.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return current;
        const std::string to(target, std::size_t(n));
        // A relative target counts from the link's own folder: /a/link to b/c.png gives
        // /a/b/c.png.
        current = to.front() == '/' ? to : FolderOf(current) + '/' + to;
    }
    error = ELOOP;
    return std::string();
}

std::string MarkedTemporaryIn(const std::string& folder)
{
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        // Fallback: process id in the upper half, counter in the lower, so names differ between
        // running processes and between calls.
        random = (static_cast<unsigned long long>(::getpid()) << 32) ^ counter++;
    }
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", random);
    return folder + '/' + kProgramMarkText + hex + kTemporarySuffixText;
}

int NextAnnouncedTemporary(const std::string& askedPath, const std::string& finalFolder, std::string& temporary,
                           std::string& note)
{
    // A note handed back from an earlier call announces the previous name, so it is removed before
    // a new one is made.
    if (!note.empty())
        ::unlink(std::exchange(note, std::string()).c_str());
    temporary = MarkedTemporaryIn(finalFolder);
    const std::string askedFolder = FolderOf(askedPath);
    if (askedFolder == finalFolder)
        return 0;
    WriteNote announced;
    announced.temporaries.push_back(temporary);
    const int error = LeaveWriteNote(askedFolder, announced, note);
    // A temporary that could not be announced is not handed out: both names are emptied.
    if (error != 0) {
        temporary.clear();
        note.clear();
    }
    return error;
}

bool IsMarkedTemporaryPath(const std::string& path)
{
    const std::string name = FileNameOf(path);
    return name.size() > std::strlen(kProgramMarkText) + std::strlen(kTemporarySuffixText) &&
           name.compare(0, std::strlen(kProgramMarkText), kProgramMarkText) == 0 &&
           EndsWith(name, kTemporarySuffixText);
}

int LeaveWriteNote(const std::string& folder, const WriteNote& note, std::string& notePath)
{
    std::string text = std::string(kNoteHeading) + '\n';
    const auto add = [&text](const char* key, const std::string& value) {
        if (!value.empty())
            text += std::string(key) + '=' + value + '\n';
    };
    for (const std::string& t : note.temporaries)
        add("temporary", t);
    add("forward", note.forward);
    add("after", note.after);
    add("into", note.into);
    add("side", note.side);
    // A line of its own per value: a name holding a line break cannot be noted.
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    // One temporary and a forward make 1 + 1 + 1 = 3 lines; a line break inside a value makes 4,
    // refused before any file exists.
    if (lines != 1 + note.temporaries.size() + !note.forward.empty() + !note.after.empty() + !note.into.empty() +
                     !note.side.empty())
        return EINVAL;
    text += "end\n";

    // Written under a temporary name, synced, then renamed, so a reader finds a whole note under
    // the final name or none. O_EXCL refuses a name already taken.
    const std::string written = MarkedTemporaryIn(folder);
    const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = WriteAllTo(fd, text.data(), text.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Closed even after a failure; the first error is the one kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    std::string path = written.substr(0, written.size() - std::strlen(kTemporarySuffixText)) + kWriteNoteSuffixText;
    if (error == 0 && ::rename(written.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(written.c_str());
        return error;
    }
    notePath = std::move(path);
    return 0;
}

bool ReadWriteNote(const std::string& notePath, WriteNote& note)
{
    std::string text;
    if (!ReadSmallRegularFile(notePath, kMaxNoteBytes, text))
        return false;
    // The end line shows that nothing was cut off. As the text then ends in a line break, the find
    // in the loop always succeeds.
    if (text.rfind(std::string(kNoteHeading) + '\n', 0) != 0 || !EndsWith(text, "\nend\n"))
        return false;
    note = WriteNote{};
    std::size_t at = std::strlen(kNoteHeading) + 1;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Split at the first '=', so a path may contain one itself; the end line has none and is
        // skipped.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "temporary")
            note.temporaries.push_back(value);
        else if (key == "forward")
            note.forward = value;
        else if (key == "after")
            note.after = value;
        else if (key == "into")
            note.into = value;
        else if (key == "side")
            note.side = value;
    }
    return true;
}

bool RemoveMarkedTemporary(const std::string& path)
{
    struct stat st {};
    // True means nothing is left to do here: an unmarked name, a failed lstat or anything but a
    // regular file is left alone. lstat does not follow links, so a link under a marked name
    // stays.
    if (!IsMarkedTemporaryPath(path) || ::lstat(path.c_str(), &st) != 0)
        return true;
    if (!S_ISREG(st.st_mode))
        return true;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace imaging
