#include "imaging/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace imaging {

namespace {

std::atomic<int> g_maxThreads{2};

// Below this much work (rows x work per row) a job is not worth a thread.
constexpr long long kMinWorkForThreads = 1LL << 16;
constexpr int kThreadLimit = 64;
constexpr int kSlicesPerThread = 4;

// A few threads kept waiting for slices of work, so that an operation does
// not pay for starting threads each time. One job at a time: a caller that
// finds the pool busy (another thread's job, or a job started from inside a
// job) does its work on its own thread instead.
class WorkerPool {
public:
    // Runs slice(0) .. slice(count - 1) with up to `helpers` pool threads,
    // the calling thread taking part; slices go to whichever thread is free.
    // False (nothing run) when the pool is in use.
    bool run(int count, int helpers, const std::function<void(int)>& slice)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (busy_)
                return false;
            busy_ = true;
            while (int(workers_.size()) < helpers) {
                try {
                    workers_.emplace_back([this] { workerLoop(); });
                } catch (const std::system_error&) {
                    break; // fewer helpers: the caller takes the rest
                }
            }
            job_ = &slice;
            count_ = count;
            next_ = done_ = 0;
            error_ = nullptr;
            ++round_;
        }
        wake_.notify_all();
        std::unique_lock<std::mutex> lock(mutex_);
        takeSlices(lock);
        finished_.wait(lock, [this] { return done_ == count_; });
        job_ = nullptr;
        busy_ = false;
        std::exception_ptr error = error_;
        lock.unlock();
        if (error)
            std::rethrow_exception(error);
        return true;
    }

private:
    // Runs unclaimed slices of the current job; called with the lock held.
    void takeSlices(std::unique_lock<std::mutex>& lock)
    {
        while (job_ && next_ < count_) {
            const int i = next_++;
            const auto* job = job_;
            lock.unlock();
            try {
                (*job)(i);
            } catch (...) {
                std::lock_guard<std::mutex> errorLock(mutex_);
                if (!error_)
                    error_ = std::current_exception();
            }
            lock.lock();
            if (++done_ == count_)
                finished_.notify_all();
        }
    }

    void workerLoop()
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return round_ != seen; });
            seen = round_;
            takeSlices(lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> workers_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0, next_ = 0, done_ = 0;
    std::uint64_t round_ = 0;
    bool busy_ = false;
    std::exception_ptr error_;
};

// Never destroyed: its threads wait until the process ends.
WorkerPool& Pool()
{
    static WorkerPool* pool = new WorkerPool;
    return *pool;
}

} // namespace

int MaxThreads() { return g_maxThreads.load(std::memory_order_relaxed); }

void SetMaxThreads(int n) { g_maxThreads.store(std::clamp(n, 1, kThreadLimit), std::memory_order_relaxed); }

int SuggestedThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

void ParallelRows(int rows, long long workPerRow, const std::function<void(int, int)>& body)
{
    if (rows <= 0)
        return;
    const int threads = std::min(MaxThreads(), rows);
    const long long work = std::max(workPerRow, 1LL);
    if (threads <= 1 || work * rows < kMinWorkForThreads) {
        body(0, rows);
        return;
    }
    // A few slices per thread: a thread that starts late (woken late, or
    // sharing its core) leaves its share to the others instead of holding
    // everyone up.
    const int slices = std::min(rows, threads * kSlicesPerThread);
    auto start = [&](int i) { return int((long long)rows * i / slices); };
    const std::function<void(int)> slice = [&](int i) { body(start(i), start(i + 1)); };
    if (!Pool().run(slices, threads - 1, slice))
        body(0, rows);
}

} // namespace imaging
