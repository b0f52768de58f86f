/*
 * Blends colours between time-sorted keys: AddKey keeps the order that Evaluate relies on when it
 * takes the first key at or after the asked time and blends from the one before it.
 */
#include "engine/effects/ColorGradient.h"
#include <algorithm>

namespace eng {

ColorGradient::ColorGradient(std::initializer_list<GradientKey> list) {
    for (const GradientKey& k : list) AddKey(k.time, k.color);
}

// A key at a time already present goes after the older one, so the two make a sharp step in
// colour.
void ColorGradient::AddKey(float time, Color color) {
    auto at =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const GradientKey& k) { return t < k.time; });
    keys.insert(at, GradientKey{time, color});
}

Color ColorGradient::Evaluate(float time) const {
    if (keys.empty()) return Color::White();
    if (time <= keys.front().time) return keys.front().color;
    if (time >= keys.back().time) return keys.back().color;
    for (size_t i = 1; i < keys.size(); ++i) {
        const GradientKey& b = keys[i];
        if (time > b.time) continue;
        const GradientKey& a = keys[i - 1];
        const float span = b.time - a.time;
        return span > 0.0f ? Color::Lerp(a.color, b.color, (time - a.time) / span) : b.color;
    }
    return keys.back().color;
}

// With fadeStart 0.6, time 0.8 gives half of a's alpha.
ColorGradient ColorGradient::FadeOut(Color a, float fadeStart) {
    return ColorGradient{{0.0f, a}, {fadeStart, a}, {1.0f, a.WithAlpha(0.0f)}};
}

} // namespace eng
