/*
 * Expands a 64-bit seed into four words of state and draws integers and floats from them. Each
 * draw advances the state through NextU32, so the same seed and the same order of calls repeat the
 * same results.
 */
#include "engine/core/Random.h"

namespace eng {

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
} // namespace

void Random::Seed(uint64_t seed) {
    // SplitMix advances seed in place, so b differs from a.
    uint64_t a = SplitMix(seed), b = SplitMix(seed);
    s[0] = static_cast<uint32_t>(a);
    s[1] = static_cast<uint32_t>(a >> 32);
    s[2] = static_cast<uint32_t>(b);
    s[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::NextU32() {
    uint32_t result = Rotl(s[1] * 5, 7) * 9;
    uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

// Keeps the top 24 bits, which a float holds exactly, so the result cannot round up to 1.
float Random::NextFloat() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) { return min + (max - min) * NextFloat(); }

int Random::Range(int min, int max) {
    // Returns before drawing, so an empty range does not advance the sequence.
    if (max <= min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    // The high half of the 64-bit product scales the draw to [0, span): for a span of 10, a draw
    // of 2^31 gives 5.
    return min + static_cast<int>(static_cast<uint64_t>(NextU32()) * span >> 32);
}

Random& Random::Shared() {
    static Random r;
    return r;
}

} // namespace eng
