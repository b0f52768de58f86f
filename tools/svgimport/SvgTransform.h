#pragma once
#include "engine/core/Vec2.h"
#include <string_view>

// A 2D affine map as SVG writes it: x' = a x + c y + e, y' = b x + d y + f.
class SvgTransform {
public:
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static SvgTransform Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static SvgTransform Scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
    static SvgTransform Rotate(double degrees);

    // this after other: (this * other)(p) = this(other(p)).
    SvgTransform operator*(const SvgTransform& o) const;
    eng::Vec2 Apply(eng::Vec2 p) const;
    // The linear part only (for tangents).
    eng::Vec2 ApplyVector(eng::Vec2 v) const;
    double Determinant() const { return a * d - b * c; }
    // How much lengths grow, on average over directions.
    double MeanScale() const;

    // A transform attribute ("translate(10) rotate(45 5 5) matrix(...)"):
    // false, with the map left as far as it was read, when the text is malformed.
    static bool Parse(std::string_view text, SvgTransform& out);
};
