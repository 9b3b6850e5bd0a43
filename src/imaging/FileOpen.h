#pragma once
// Opening outside files for reading, and writing whole buffers to files.
//
// A library folder may hold anything: a named pipe, a device or a socket
// under a picture's name (or a symbolic link to one) must never be opened the
// ordinary way, because open() on a pipe waits for a writer and the thread
// that called it would hang for good.

#include <cstddef>
#include <string>

namespace imaging {

struct OpenResult {
    int fd = -1;                 // the open file (blocking reads, close-on-exec), or -1
    unsigned long long size = 0; // its size when open
    int error = 0;               // errno when the open or the status query failed
    bool isFolder = false;       // refused: a folder
    bool notRegular = false;     // refused: a pipe, device, socket or the like
};

// Opens path for reading when it is a regular file (symbolic links are
// followed). The open itself never blocks: the file is opened non-blocking,
// its type checked on the open descriptor, and only a regular file is kept
// (then switched back to blocking reads). Anything else is closed again.
OpenResult OpenRegularFile(const std::string& path);

// A message for the user about a refused open of path ("Unable to open ...").
std::string OpenFailureText(const std::string& path, const OpenResult& result);

// Reads the whole of the regular file at path (opened as OpenRegularFile
// does) into text when it holds at most maxBytes; false when it cannot be
// read whole or is larger.
bool ReadSmallRegularFile(const std::string& path, std::size_t maxBytes, std::string& text);

// Writes all size bytes at data to fd, going on after interruptions and
// short writes; 0, or the system's error (ENOSPC when the file takes nothing
// more).
int WriteAllTo(int fd, const void* data, std::size_t size);

} // namespace imaging
