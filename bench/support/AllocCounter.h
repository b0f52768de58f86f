#pragma once
#include <cstdint>

// Counts heap allocations made through the global operator new (replaced in
// AllocCounter.cpp, which any use of these functions links in). Thread-safe.
class AllocCounter {
public:
    static uint64_t Count();
    static uint64_t Bytes();
};
