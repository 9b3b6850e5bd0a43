#pragma once
// Splits a row range across a few threads for long pixel loops.

#include <functional>

namespace imaging {

// Largest number of threads an operation uses (default 2; 1 disables threading).
int MaxThreads();
void SetMaxThreads(int n);
// What the program sets at start-up: the machine's cores, at most 4 (past
// that, memory rather than the cores sets the pace of pixel loops).
int SuggestedThreads();

// Runs body(y0, y1) over [0, rows) in contiguous slices, on up to
// MaxThreads() threads (the caller's among them); small jobs (rows * work per
// row below a threshold) run on the calling thread alone. Every row is visited
// exactly once; slices may run in any order and at the same time. An
// exception thrown by body reaches the caller after all slices have ended.
void ParallelRows(int rows, long long workPerRow, const std::function<void(int, int)>& body);

} // namespace imaging
