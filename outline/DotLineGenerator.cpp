#include "outline/DotLineGenerator.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using eng::Vec2;
using eng::Vec3;

namespace {

// Arc-length walk over the polyline, one segment at a time.
struct Walk {
    std::span<const Vec2> points;
    size_t segment = 0;
    Vec2 start{};
    Vec2 direction{};
    float along = 0.0f;
    float rest = 0.0f;

    static float Length(Vec2 a, Vec2 b) { return (b - a).Magnitude(); }
    void Enter(size_t s) {
        segment = s;
        start = points[s];
        const float len = Length(points[s], points[s + 1]);
        direction = len > 1e-5f ? (points[s + 1] - points[s]) / len : Vec2{};
        rest = len;
        along = 0.0f;
    }
    // Next dot position; sets `over` when the walk reached the last point.
    Vec2 Next(float spacing, bool& over) {
        if (rest >= spacing) {
            along += spacing;
            rest -= spacing;
            return start + direction * along;
        }
        float need = spacing - rest;
        while (segment + 2 < points.size()) {
            const float len = Length(points[segment + 1], points[segment + 2]);
            if (need <= len) {
                Enter(segment + 1);
                along = need;
                rest = len - need;
                return start + direction * need;
            }
            need -= len;
            ++segment;
        }
        over = true;
        return points.back();
    }
};

// Mesh::RecalculateBounds' running minimum and maximum, one vertex at a time.
struct Bounds {
    Vec3 min{}, max{};
    bool any = false;
    void Take(Vec3 p) {
        if (!any) {
            min = max = p;
            any = true;
        }
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

} // namespace

void DotLineGenerator::Generate(std::span<const Vec2> points, int count, float spacing) {
    eng::MeshFilter* filter = gameObject().GetComponent<eng::MeshFilter>();
    if (!filter) {
        eng::Log::Warning("DotLineGenerator: no mesh filter on " + gameObject().name);
        return;
    }
    if (count > kMaxDots) {
        eng::Log::Warning("DotLineGenerator: " + std::to_string(count) + " dots capped at " + std::to_string(kMaxDots) +
                          " on " + gameObject().name);
        count = kMaxDots;
    }
    const size_t dots = count > 0 ? static_cast<size_t>(count) : 0;
    std::vector<Vec3> vertices(dots * 4);
    std::vector<Vec2> uvs(dots * 4);
    std::vector<uint32_t> indices(dots * 6);
    for (size_t k = 0; k < dots; ++k) {
        const uint32_t b = static_cast<uint32_t>(k * 4);
        const uint32_t tri[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        for (size_t i = 0; i < 6; ++i) indices[k * 6 + i] = tri[i];
    }

    // The bounds as Mesh::RecalculateBounds finds them: every vertex in order
    // (a dot not placed keeps four zero vertices), worked out while placing.
    Bounds bounds;
    size_t placed = 0;
    if (points.size() >= 2 && spacing > 0.0f && std::isfinite(spacing)) {
        const float r = radius;
        Walk walk{points};
        walk.Enter(0);
        bool over = false;
        // Stops at the last dot: on a segment of more than 2^24 spacings the
        // float walk stops advancing and would never reach the end.
        while (!over && placed < dots) {
            const Vec2 c = walk.Next(spacing, over);
            if (placed < dots) {
                const size_t v = placed * 4;
                vertices[v] = {c.x - r, c.y - r, 0.0f};
                vertices[v + 1] = {c.x - r, c.y + r, 0.0f};
                vertices[v + 2] = {c.x + r, c.y - r, 0.0f};
                vertices[v + 3] = {c.x + r, c.y + r, 0.0f};
                for (size_t i = 0; i < 4; ++i) bounds.Take(vertices[v + i]);
                uvs[v] = {0.0f, 0.0f};
                uvs[v + 1] = {0.0f, 1.0f};
                uvs[v + 2] = {1.0f, 0.0f};
                uvs[v + 3] = {1.0f, 1.0f};
                ++placed;
            }
        }
    } else if (dots > 0) {
        eng::Log::Warning("DotLineGenerator: needs two points and a positive spacing on " + gameObject().name);
    }
    if (placed < dots) bounds.Take(Vec3{}); // once is enough: a min or max taken again keeps its value

    // The previous mesh goes as soon as the filter lets go of it.
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->SetVertices(std::move(vertices));
    mesh->SetUVs(std::move(uvs));
    mesh->SetTriangles(std::move(indices), false);
    if (bounds.any) mesh->SetBounds(bounds.min, bounds.max);
    filter->mesh = std::move(mesh);
}
