#pragma once
#include <cstdint>

// Heap allocations made through operator new in this test binary so far
// (CountingNew.cpp replaces the global operator new).
uint64_t AllocationCount();
