#pragma once

namespace eng {

// Shapes of a tween's progress over normalised time 0..1. Every ease maps 0 to 0
// and 1 to 1; the Back kinds overshoot in between.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
};

// Used by every tween that names no ease.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased fraction at normalised time t (clamped to 0..1).
float EaseValue(Ease ease, float t);

} // namespace eng
