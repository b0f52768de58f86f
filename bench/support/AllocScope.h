#pragma once
#include "bench/support/AllocCounter.h"
#include <cstdint>

// Allocations made since construction (or the last Restart).
class AllocScope {
public:
    AllocScope() : start(AllocCounter::Count()) {}
    uint64_t Allocations() const { return AllocCounter::Count() - start; }
    void Restart() { start = AllocCounter::Count(); }

private:
    uint64_t start;
};
