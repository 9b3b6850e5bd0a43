#pragma once
// Splits a row range across a few threads for long pixel loops.

#include <functional>

namespace imaging {

// Largest number of threads an operation uses (default 2; 1 disables threading).
int MaxThreads();
void SetMaxThreads(int n);

// Runs body(y0, y1) over [0, rows) in up to MaxThreads() contiguous slices;
// small jobs (rows * cols below a threshold) run on the calling thread.
void ParallelRows(int rows, long long workPerRow, const std::function<void(int, int)>& body);

} // namespace imaging
