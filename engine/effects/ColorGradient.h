#pragma once
#include "engine/core/Color.h"
#include <initializer_list>
#include <vector>

namespace eng {

struct GradientKey {
    float time = 0.0f; // 0..1
    Color color{};
};

// Colour over normalised time: straight blends between keys, held before the
// first key and after the last. An empty gradient is white throughout.
class ColorGradient {
public:
    ColorGradient() = default;
    ColorGradient(std::initializer_list<GradientKey> keys);

    // Keeps the keys sorted by time.
    void AddKey(float time, Color color);
    void Clear() { keys.clear(); }
    const std::vector<GradientKey>& Keys() const { return keys; }
    bool Empty() const { return keys.empty(); }

    Color Evaluate(float time) const;

    // Holds colour a, then fades its alpha to 0 from fadeStart to 1.
    static ColorGradient FadeOut(Color a, float fadeStart);

private:
    std::vector<GradientKey> keys;
};

} // namespace eng
