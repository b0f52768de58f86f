/*
 * Builds a closed, textured ribbon mesh around a polyline. Generate puts a fresh mesh into the
 * object's mesh filter, and CreateLineMeshFromPoints supplies the geometry: it first measures arc
 * lengths to find the texture scale, then lays one vertex pair and one quad per point.
 */
#include "outline/LineGenerator.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include <cstdint>
#include <memory>

using eng::Vec2;
using eng::Vec3;

void LineGenerator::Generate() {
    eng::MeshFilter* filter = gameObject().GetComponent<eng::MeshFilter>();
    if (!filter) {
        eng::Log::Warning("LineGenerator: no mesh filter on " + gameObject().name);
        return;
    }
    auto mesh = std::make_shared<eng::Mesh>();
    float length = 0.0f;
    CreateLineMeshFromPoints(*mesh, points, 2.0f, length);
    filter->mesh = std::move(mesh); // the replaced mesh is released with the filter's hold on it
}

eng::Mesh& LineGenerator::CreateLineMeshFromPoints(eng::Mesh& mesh, std::span<const Vec2> points, float width,
                                                   float& totalLength) {
    mesh.Clear();
    const size_t n = points.size();
    totalLength = 0.0f;
    if (n == 0) return mesh;

    std::vector<float> d(n, 0.0f);
    for (size_t i = 1; i < n; ++i) d[i] = d[i - 1] + (points[i] - points[i - 1]).Magnitude();
    // The closing segment counts too, though d holds no entry for it. A loop of length 10.4 rounds
    // to 10, so s is about 0.96 and u runs from 0 to 10, letting a repeating texture meet itself
    // at the seam. A loop of 0.5 or less rounds to 0, and every u is then 0.
    const float length = d[n - 1] + (points[n - 1] - points[0]).Magnitude();
    const int32_t whole = static_cast<int32_t>(eng::Mathf::RoundToEven(length));
    const float s = length > 0.0f ? static_cast<float>(whole) / length : 0.0f;
    totalLength = length * s;

    std::vector<Vec3> vertices(2 * n + 2);
    std::vector<Vec2> uvs(2 * n + 2);
    std::vector<uint32_t> indices(6 * n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p = points[i];
        // Indices wrap, so the first point is joined to the last like any other corner.
        Vec2 a = (p - points[(i + n - 1) % n]).Normalized();
        Vec2 b = (points[(i + 1) % n] - p).Normalized();
        // Outside the builder's limits (repeated points, a full turn back) the
        // join falls back to a square end instead of an infinite mitre.
        if (a.SqrMagnitude() == 0.0f) a = b;
        if (b.SqrMagnitude() == 0.0f) b = a;
        Vec2 t = (a + b).Normalized();
        if (t.SqrMagnitude() == 0.0f) t = a;
        const float cosHalf = Vec2::Dot(a, t);
        // The offset grows with the bend so that both edges stay `width` from the centre line. At
        // a right angle cosHalf is about 0.707, and a width of 2 puts the corner vertices about
        // 2.83 out.
        const float m = cosHalf > 1e-6f ? width / cosHalf : width;

        vertices[2 * i] = {p.x + t.y * m, p.y - t.x * m, 0.0f};
        vertices[2 * i + 1] = {p.x - t.y * m, p.y + t.x * m, 0.0f};
        uvs[2 * i] = {s * d[i], 0.0f};
        uvs[2 * i + 1] = {s * d[i], 1.0f};
        const uint32_t b0 = static_cast<uint32_t>(2 * i);
        const uint32_t quad[6] = {b0, b0 + 1, b0 + 2, b0 + 2, b0 + 1, b0 + 3};
        for (size_t k = 0; k < 6; ++k) indices[6 * i + k] = quad[k];
    }
    // The last quad indexes this extra pair. Reusing vertices 0 and 1 instead would run its u back
    // down to 0 and squeeze the texture in reverse over the closing segment.
    vertices[2 * n] = vertices[0];
    vertices[2 * n + 1] = vertices[1];
    uvs[2 * n] = {totalLength, 0.0f};
    uvs[2 * n + 1] = {totalLength, 1.0f};

    mesh.SetVertices(vertices);
    mesh.SetUVs(uvs);
    mesh.SetTriangles(indices);
    return mesh;
}
