/*
 * Turns a list of points into a flat ribbon mesh with two vertices per point, one on each side of
 * the line. Setting positions only marks the ribbon dirty; DrawMesh rebuilds it on the next
 * request, so several changes between draws cost one rebuild. Width, colour and the u coordinate
 * all follow the fraction of the length covered so far, measured in x and y only.
 */
#include "engine/render/LineRenderer.h"
#include <algorithm>
#include <cmath>

namespace eng {

LineRenderer::LineRenderer() = default;

void LineRenderer::SetPositions(std::span<const Vec3> p) {
    positions.assign(p.begin(), p.end());
    dirty = true;
}

void LineRenderer::SetPositions(std::vector<Vec3>&& p) {
    positions = std::move(p);
    dirty = true;
}

const Mesh* LineRenderer::DrawMesh() {
    if (dirty) Rebuild();
    return positions.size() >= 2 ? &ribbon : nullptr;
}

namespace {
// Grown at least twofold: a line that gains a point a frame must not
// reallocate every frame.
template <class T>
void Room(std::vector<T>& v, size_t size) {
    if (v.capacity() < size) v.reserve(std::max(size, v.capacity() * 2));
}
} // namespace

void LineRenderer::Reserve() {
    const size_t count = RibbonPoints(positions.size(), loop);
    // Leaves before count - 1 can wrap around as an unsigned value.
    if (count == 0) return;
    ribbon.Reserve(count * 2, (count - 1) * 6, true);
}

void LineRenderer::Rebuild() {
    dirty = false;
    const Mesh::Storage mesh = ribbon.Edit();
    std::vector<Vec3>& verts = mesh.vertices;
    std::vector<Vec2>& uvs = mesh.uvs;
    std::vector<Color>& colors = mesh.colors;
    std::vector<uint32_t>& indices = mesh.indices;
    verts.clear();
    uvs.clear();
    colors.clear();
    indices.clear();
    const size_t n = positions.size();
    if (n < 2) {
        ribbon.Clear();
        return;
    }
    // Closing the loop repeats the first point at the end.
    const size_t count = loop ? n + 1 : n;
    const Vec3* pos = positions.data();
    // Index n, the repeated closing point, wraps to point 0.
    auto at = [&](size_t i) { return pos[i < n ? i : i - n].XY(); };
    Room(verts, count * 2);
    Room(uvs, count * 2);
    Room(colors, count * 2);
    Room(indices, (count - 1) * 6);
    float total = 0.0f;
    for (size_t i = 1; i < count; ++i) total += Vec2::Distance(at(i), at(i - 1));
    float run = 0.0f;
    // Each segment's direction is the next point's way in: worked out once.
    Vec2 nextIn = loop ? (at(0) - at(n - 1)).Normalized() : Vec2{};
    for (size_t i = 0; i < count; ++i) {
        const Vec2 p = at(i);
        if (i > 0) run += Vec2::Distance(p, at(i - 1));
        const float f = total > 0.0f ? run / total : 0.0f;
        const float half = 0.5f * (startWidth + (endWidth - startWidth) * f);
        // A loop's first and last points get the same two directions, so the ends of the ribbon
        // meet without a gap.
        Vec2 dirIn = nextIn, dirOut{};
        if (i + 1 < count) dirOut = (at(i + 1) - p).Normalized();
        else if (loop) dirOut = (at(1) - at(0)).Normalized();
        nextIn = dirOut;
        // Coincident neighbours give a zero direction; borrowing the other side's keeps the width
        // there. The ends of an open line rely on this too.
        if (dirIn.SqrMagnitude() == 0.0f) dirIn = dirOut;
        if (dirOut.SqrMagnitude() == 0.0f) dirOut = dirIn;
        Vec2 nIn{-dirIn.y, dirIn.x}, nOut{-dirOut.y, dirOut.x};
        Vec2 miter = (nIn + nOut).Normalized();
        // The normals cancel where the line doubles straight back, so the outgoing one is used.
        if (miter.SqrMagnitude() == 0.0f) miter = nOut;
        float cosHalf = Vec2::Dot(miter, nOut);
        // Lengthening the miter keeps the ribbon's width through a bend: at a right angle cosHalf
        // is about 0.707 and len about 1.41 times half. The cap of 4 equals 1 / 0.25, so the
        // length does not jump at the limit, and sharp bends cannot grow long spikes.
        float len = cosHalf > 0.25f ? half / cosHalf : half * 4.0f;
        const float z = pos[i < n ? i : i - n].z;
        verts.push_back(Vec3{p - miter * len, z});
        verts.push_back(Vec3{p + miter * len, z});
        uvs.push_back({f, 0.0f});
        uvs.push_back({f, 1.0f});
        Color c = Color::Lerp(startColor, endColor, f);
        colors.push_back(c);
        colors.push_back(c);
        if (i > 0) {
            // Joins the previous point's pair to this one: for point 1, b is 0 and the triangles
            // are 0, 1, 2 and 2, 1, 3.
            uint32_t b = static_cast<uint32_t>((i - 1) * 2);
            indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
        }
    }
    ribbon.RecalculateBounds();
}

} // namespace eng
