/*
 * Checks that ParallelRows hands out each row exactly once under different thread limits, with
 * concurrent and nested callers, and after a slice has thrown. CoversOnce counts the visits and
 * returns a verdict, so it can run on several threads or inside another job. Tests change the
 * thread limit, so they share a fixture that puts it back.
 */
#include "imaging/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace imaging;

namespace {

// Visits rows [0, rows) through ParallelRows; true when each came exactly once.
bool CoversOnce(int rows, long long work = 1 << 20)
{
    // Atomic, because slices may run on different threads and a row handed out twice could be
    // counted by both at once.
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
    ParallelRows(rows, work, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            seen[std::size_t(y)].fetch_add(1);
    });
    return std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n.load() == 1; });
}

class ParallelRowsTest : public testing::Test {
protected:
    void TearDown() override { SetMaxThreads(saved_); }
    // Read while the fixture is constructed, before the test body changes the limit.
    int saved_ = MaxThreads();
};

} // namespace

TEST_F(ParallelRowsTest, EveryRowOnceWhateverTheThreads)
{
    for (int threads : {1, 2, 3, 8, 64, 1000}) {
        SetMaxThreads(threads);
        for (int rows : {1, 2, 7, 1001})
            EXPECT_TRUE(CoversOnce(rows)) << threads << " threads, " << rows << " rows";
    }
    SetMaxThreads(0);
    EXPECT_EQ(MaxThreads(), 1);
    int calls = 0;
    ParallelRows(0, 100, [&](int, int) { ++calls; });
    ParallelRows(-5, 100, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(ParallelRowsTest, CallersOnSeveralThreadsAndNestedCalls)
{
    SetMaxThreads(3);
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            // Row counts run from 64 to 263, so jobs of different sizes overlap.
            for (int i = 0; i < 200; ++i)
                if (!CoversOnce(64 + i))
                    ++failures;
        });
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(failures.load(), 0);

    // A job that starts a job of its own runs it without waiting for itself.
    std::atomic<int> inner{0};
    ParallelRows(8, 1 << 20, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (CoversOnce(10))
                ++inner;
    });
    EXPECT_EQ(inner.load(), 8);
}

TEST_F(ParallelRowsTest, AnExceptionInASliceReachesTheCaller)
{
    SetMaxThreads(4);
    // Only slices starting past row 0 throw, so this needs the 100 rows to be split: one slice
    // from 0 would throw nothing.
    EXPECT_THROW(ParallelRows(100, 1 << 20,
                              [](int y0, int) {
                                  if (y0 > 0)
                                      throw std::runtime_error("slice failed");
                              }),
                 std::runtime_error);
    EXPECT_TRUE(CoversOnce(100)); // the pool still works afterwards
}
