#pragma once
#include <cstddef>
#include <string>

// A colour as hue (degrees, 0 to 360), saturation and value (0 to 1).
struct HSVColor {
    double H = 0.0;
    double S = 0.0;
    double V = 0.0;

    HSVColor() = default;
    HSVColor(double h, double s, double v) : H(h), S(s), V(v) {}

    // The hue as a fraction of a turn.
    float normalizedH() const { return static_cast<float>(H) / 360.0f; }
    void SetNormalizedH(float value) { H = static_cast<double>(value * 360.0f); }
    float normalizedS() const { return static_cast<float>(S); }
    void SetNormalizedS(float value) { S = value; }
    float normalizedV() const { return static_cast<float>(V); }
    void SetNormalizedV(float value) { V = value; }

    // "{H,S,V}" with two decimals each, always with a decimal point.
    std::string ToString() const;
    // The same text into a buffer without allocating, cut short to fit (always
    // terminated); returns the length of the whole text.
    size_t Format(char* buffer, size_t size) const;
};
