/*
 * Computes a curve's bounding box from the running minimum and maximum on each axis.
 */
#include "outline/SplineCurve.h"
#include <algorithm>

void SplineCurve::GetCenterSize(eng::Vec2& center, eng::Vec2& size) const {
    eng::Vec2 lo{3.4028235e38f, 3.4028235e38f};
    eng::Vec2 hi{-3.4028235e38f, -3.4028235e38f};
    for (const eng::Vec2& p : points) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    // Points (1, 2) and (5, 4) give centre (3, 3) and size (4, 2).
    center = {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f};
    size = {hi.x - lo.x, hi.y - lo.y};
}
