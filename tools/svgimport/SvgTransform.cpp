/*
 * Builds, combines and applies 2D affine maps in double precision, and reads them from the text of
 * an SVG transform attribute. Parse turns each function of the list into a map of its own and
 * multiplies it onto the result with operator*. Points go through Apply, directions through
 * ApplyVector, which leaves the translation out; both narrow to float only in their result.
 */
#include "tools/svgimport/SvgTransform.h"
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

SvgTransform SvgTransform::Rotate(double degrees) {
    const double r = degrees * kPi / 180.0;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

// The order matters: Translate(10, 0) * Scale(2, 2) has e = 10 and sends x = 1 to 12, while
// Scale(2, 2) * Translate(10, 0) has e = 2 * 10 = 20 and sends it to 22.
SvgTransform SvgTransform::operator*(const SvgTransform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

eng::Vec2 SvgTransform::Apply(eng::Vec2 p) const {
    return {static_cast<float>(a * p.x + c * p.y + e), static_cast<float>(b * p.x + d * p.y + f)};
}

eng::Vec2 SvgTransform::ApplyVector(eng::Vec2 v) const {
    return {static_cast<float>(a * v.x + c * v.y), static_cast<float>(b * v.x + d * v.y)};
}

// The determinant is the factor by which areas grow, so its root is a length: Scale(2, 8) gives
// sqrt(16) = 4. Mirrored maps have a negative determinant, hence the absolute value.
double SvgTransform::MeanScale() const { return std::sqrt(std::fabs(Determinant())); }

bool SvgTransform::Parse(std::string_view text, SvgTransform& out) {
    // Reset first, so empty or blank text succeeds with the identity.
    out = SvgTransform{};
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) ++i;
    };
    while (true) {
        skipSpace();
        if (i >= text.size()) return true;
        size_t nameStart = i;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
        const std::string name(text.substr(nameStart, i - nameStart));
        skipSpace();
        if (name.empty() || i >= text.size() || text[i] != '(') return false;
        ++i;
        std::vector<double> args;
        while (true) {
            skipSpace();
            if (i >= text.size()) return false;
            if (text[i] == ')') {
                ++i;
                break;
            }
            // strtod needs a terminated string, which a string_view does not promise, so a short
            // piece is copied.
            const std::string rest(text.substr(i, std::min<size_t>(64, text.size() - i)));
            char* end = nullptr;
            const double v = std::strtod(rest.c_str(), &end);
            // strtod also reads words such as "inf" and "nan", so a successful read is not enough.
            if (end == rest.c_str() || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
            args.push_back(v);
            i += static_cast<size_t>(end - rest.c_str());
        }
        SvgTransform t;
        const size_t n = args.size();
        // The argument count is part of each match, so a known name with a wrong count ends in the
        // final return false.
        if (name == "matrix" && n == 6) t = {args[0], args[1], args[2], args[3], args[4], args[5]};
        else if (name == "translate" && (n == 1 || n == 2)) t = Translate(args[0], n == 2 ? args[1] : 0.0);
        else if (name == "scale" && (n == 1 || n == 2)) t = Scale(args[0], n == 2 ? args[1] : args[0]);
        else if (name == "rotate" && n == 1) t = Rotate(args[0]);
        else if (name == "rotate" && n == 3)
            t = Translate(args[1], args[2]) * Rotate(args[0]) * Translate(-args[1], -args[2]);
        else if (name == "skewX" && n == 1) t = {1, 0, std::tan(args[0] * kPi / 180.0), 1, 0, 0};
        else if (name == "skewY" && n == 1) t = {1, std::tan(args[0] * kPi / 180.0), 0, 1, 0, 0};
        else return false;
        // A list applies right to left: the last one acts first.
        out = out * t;
    }
}
