#pragma once
// A disk that fills during a save, without filling a disk: while a
// FileSizeLimit lives, files of this process grow only to kFileRoom bytes. A
// write past that stops short as on a full disk, and the next one fails with
// the system's reason (EFBIG here, ENOSPC on a full disk).

#include <csignal>
#include <sys/resource.h>

inline constexpr rlim_t kFileRoom = 64 * 1024; // bytes a file may grow to

class FileSizeLimit {
public:
    FileSizeLimit()
    {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit small = previous_;
        small.rlim_cur = kFileRoom;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};
