#pragma once
#include <cstdint>

// Heap allocations made through the global operator new of this test binary
// (replaced in CountingAllocator.cpp).
uint64_t AllocationsSoFar();
