#pragma once
#include <cstdint>

namespace eng {

// Seeded generator (xoshiro128**). The process-wide instance is reachable through
// the static helpers; tests seed it for repeatable runs.
class Random {
public:
    explicit Random(uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }

    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform in [0, 1).
    float NextFloat();
    // Uniform in [min, max] for floats.
    float Range(float min, float max);
    // Uniform integer in [min, max); returns min when max <= min.
    int Range(int min, int max);

    static Random& Shared();
    static void InitState(uint64_t seed) { Shared().Seed(seed); }
    static float Value() { return Shared().NextFloat(); }
    static float RangeF(float min, float max) { return Shared().Range(min, max); }
    static int RangeI(int min, int max) { return Shared().Range(min, max); }

private:
    uint32_t s[4]{};
};

} // namespace eng
