/*
 * Computes each ease in closed form from the clamped time, keeping no state; the Out kinds mirror
 * their In kinds, and the InOut kinds join two half-size copies at 0.5.
 */
#include "engine/tween/Ease.h"
#include "engine/core/Mathf.h"
#include <cmath>

namespace eng {

namespace {
// Sets the overshoot depth: InBack dips to about -0.1 near t = 0.42.
constexpr float kBack = 1.70158f;
// Larger because InOutBack halves each half's height; the overshoot stays about 0.1.
constexpr float kBackInOut = kBack * 1.525f;
} // namespace

float EaseValue(Ease ease, float t) {
    // Unclamped, t = 1.2 would take OutQuad back to 0.96.
    t = Mathf::Clamp01(t);
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
        const float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
        if (t < 0.5f) return 4.0f * t * t * t;
        const float u = 1.0f - t;
        return 1.0f - 4.0f * u * u * u;
    }
    case Ease::InSine: return 1.0f - std::cos(t * Mathf::PI * 0.5f);
    case Ease::OutSine: return std::sin(t * Mathf::PI * 0.5f);
    case Ease::InOutSine: return 0.5f * (1.0f - std::cos(Mathf::PI * t));
    case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
        const float u = t - 1.0f;
        return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
    }
    case Ease::InOutBack: {
        if (t < 0.5f) {
            const float u = 2.0f * t;
            return 0.5f * u * u * ((kBackInOut + 1.0f) * u - kBackInOut);
        }
        // u runs from -1 to 0; at -1 the result is 0.5, meeting the first half.
        const float u = 2.0f * t - 2.0f;
        return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
    }
    }
    // Reached only by a value outside the enumerators, which then eases linearly.
    return t;
}

} // namespace eng
