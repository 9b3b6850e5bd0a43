#pragma once
// Largest single allocation made through operator new while a probe is alive
// (picture buffers included: they are allocated through it too), so the
// file-reader tests can show that hostile sizes allocate nothing big.

#include <cstddef>

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;
    std::size_t largest() const;
};
