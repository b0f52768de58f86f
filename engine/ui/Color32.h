#pragma once
#include "engine/core/Color.h"
#include "engine/core/Mathf.h"
#include <cstdint>

namespace eng {

// A colour in 8 bits per channel, as interface vertices carry it.
struct Color32 {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}

    // Clamped to 0..1, scaled by 255 and rounded to the nearest integer, ties to even.
    static Color32 From(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    constexpr bool operator==(const Color32&) const = default;

private:
    static uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::RoundToEven(Mathf::Clamp01(v) * 255.0f)); }
};

} // namespace eng
