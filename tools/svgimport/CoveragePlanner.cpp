/*
 * Picks coverage points and a start point for a region by measuring it at sample positions instead
 * of computing its exact outline. Visible decides whether a position counts and Clearance how much
 * room it has; VisibleSamples applies the first over a fine grid. CoveragePoints lays down a
 * coarse lattice and then fills the gaps those samples reveal, while StartPoint searches the
 * samples for the roomiest one. Nothing is kept between calls, so each one samples the region
 * afresh.
 */
#include "tools/svgimport/CoveragePlanner.h"
#include "game/level/PolygonMath.h"
#include <algorithm>
#include <cmath>

using eng::Vec2;

namespace {

// Starts inside out, so the first point sets both corners. With no points min stays above max,
// which the callers test for to recognise an empty region.
struct Box {
    Vec2 min{1e30f, 1e30f}, max{-1e30f, -1e30f};
};

Box BoundsOf(const std::vector<std::vector<Vec2>>& rings) {
    Box b;
    for (const auto& r : rings)
        for (Vec2 p : r) {
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
        }
    return b;
}

} // namespace

bool CoveragePlanner::Visible(const Region& region, Vec2 p) {
    bool inside = false;
    for (const auto& r : region.rings) inside = inside || PolygonMath::Contains(r, p);
    if (!inside) return false;
    for (const auto& o : region.occluders)
        if (PolygonMath::Contains(o, p)) return false;
    return true;
}

float CoveragePlanner::Clearance(const Region& region, Vec2 p) {
    double d = 1e30;
    for (const auto& r : region.rings) d = std::min(d, PolygonMath::DistanceToRing(r, p));
    for (const auto& o : region.occluders) d = std::min(d, PolygonMath::DistanceToRing(o, p));
    return static_cast<float>(d);
}

std::vector<Vec2> CoveragePlanner::VisibleSamples(const Region& region) {
    std::vector<Vec2> out;
    const Box b = BoundsOf(region.rings);
    if (b.min.x > b.max.x) return out;
    // Samples sit at the middle of their steps: a box from 0 to 3 is sampled at 0.375, 1.125,
    // 1.875 and 2.625.
    for (float y = b.min.y + kStep * 0.5f; y < b.max.y; y += kStep)
        for (float x = b.min.x + kStep * 0.5f; x < b.max.x; x += kStep)
            if (Visible(region, {x, y})) out.push_back({x, y});
    return out;
}

std::vector<Vec2> CoveragePlanner::CoveragePoints(const Region& region) {
    std::vector<Vec2> points;
    const Box b = BoundsOf(region.rings);
    if (b.min.x > b.max.x) return points;
    // A lattice centred on the area, so small areas get their point in the middle.
    const Vec2 c = (b.min + b.max) * 0.5f;
    // Steps to each side of the centre, with one to spare. A width of 20 gives 20 / 16 + 1 = 2, so
    // the lattice spans 16 either way where 10 is needed; the surplus fails the Visible test.
    const int nx = static_cast<int>((b.max.x - b.min.x) / (2 * kSpacing)) + 1;
    const int ny = static_cast<int>((b.max.y - b.min.y) / (2 * kSpacing)) + 1;
    for (int j = -ny; j <= ny; ++j)
        for (int i = -nx; i <= nx; ++i) {
            const Vec2 p{c.x + static_cast<float>(i) * kSpacing, c.y + static_cast<float>(j) * kSpacing};
            if (Visible(region, p) && Clearance(region, p) >= kInset) points.push_back(p);
        }

    const std::vector<Vec2> samples = VisibleSamples(region);
    if (samples.empty()) return points;
    // Distance from each sample to its nearest point so far; it can only shrink as points are
    // added.
    std::vector<float> reach(samples.size(), 1e30f);
    auto update = [&](Vec2 q) {
        for (size_t i = 0; i < samples.size(); ++i) reach[i] = std::min(reach[i], Vec2::Distance(samples[i], q));
    };
    for (Vec2 p : points) update(p);
    // A margin under the full reach leaves room for the sampling step.
    const float limit = kReach - 1.5f * kStep;
    // Each round puts a point within 4 units of the worst sample, well under the limit, so that
    // sample is settled for good and the loop ends after at most one round per sample.
    while (true) {
        size_t worst = 0;
        for (size_t i = 1; i < samples.size(); ++i)
            if (reach[i] > reach[worst]) worst = i;
        if (reach[worst] <= limit) break;
        // Near the spot out of reach, the sample with the most room around it.
        Vec2 best = samples[worst];
        float bestClear = Clearance(region, best);
        for (size_t i = 0; i < samples.size(); ++i) {
            if (Vec2::Distance(samples[i], samples[worst]) > 4.0f) continue;
            const float cl = Clearance(region, samples[i]);
            if (cl > bestClear) {
                bestClear = cl;
                best = samples[i];
            }
        }
        points.push_back(best);
        update(best);
    }
    return points;
}

Vec2 CoveragePlanner::StartPoint(const Region& region) {
    const std::vector<Vec2> samples = VisibleSamples(region);
    if (samples.empty()) return region.rings.empty() || region.rings[0].empty() ? Vec2{} : region.rings[0][0];
    // Coarse pass over every fourth sample, then the full set near the best.
    Vec2 best = samples[0];
    // Below any distance, so the first sample is accepted even when it lies right on an edge.
    float bestClear = -1.0f;
    for (size_t i = 0; i < samples.size(); i += 4) {
        const float cl = Clearance(region, samples[i]);
        if (cl > bestClear) {
            bestClear = cl;
            best = samples[i];
        }
    }
    const Vec2 coarse = best;
    // Looks within 4 * 0.75 = 3 units of the coarse winner. bestClear carries over, so only a
    // sample with strictly more room replaces it.
    for (Vec2 s : samples) {
        if (Vec2::Distance(s, coarse) > 4.0f * kStep) continue;
        const float cl = Clearance(region, s);
        if (cl > bestClear) {
            bestClear = cl;
            best = s;
        }
    }
    return best;
}
