#include "imaging/Parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace imaging {

namespace {

std::atomic<int> g_maxThreads{2};

// Below this much work (rows x work per row) a job is not worth a thread.
constexpr long long kMinWorkForThreads = 1LL << 16;
constexpr int kThreadLimit = 64;

} // namespace

int MaxThreads() { return g_maxThreads.load(std::memory_order_relaxed); }

void SetMaxThreads(int n) { g_maxThreads.store(std::clamp(n, 1, kThreadLimit), std::memory_order_relaxed); }

void ParallelRows(int rows, long long workPerRow, const std::function<void(int, int)>& body)
{
    if (rows <= 0)
        return;
    int threads = std::min(MaxThreads(), rows);
    long long work = workPerRow > 0 ? workPerRow : 1;
    if (threads <= 1 || work * rows < kMinWorkForThreads) {
        body(0, rows);
        return;
    }

    // Slice 0 runs here; the others each get a thread. A thread that cannot be
    // started leaves its slice to the calling thread.
    std::vector<std::thread> workers;
    std::vector<std::pair<int, int>> leftovers;
    workers.reserve(std::size_t(threads - 1));
    auto sliceStart = [&](int i) { return int((long long)rows * i / threads); };
    for (int i = 1; i < threads; ++i) {
        int y0 = sliceStart(i), y1 = sliceStart(i + 1);
        try {
            workers.emplace_back([&body, y0, y1] { body(y0, y1); });
        } catch (const std::system_error&) {
            leftovers.emplace_back(y0, y1);
        }
    }
    body(0, sliceStart(1));
    for (auto& [y0, y1] : leftovers)
        body(y0, y1);
    for (auto& t : workers)
        t.join();
}

} // namespace imaging
