/*
 * Holds a mesh's arrays together with their version, bounds and a count of live meshes. Each
 * setter and Clear raise the version, which starts at 1. Bounds are worked out in SetTriangles,
 * not in SetVertices, so set the vertices first; otherwise the box comes from the old positions.
 */
#include "engine/render/Mesh.h"
#include <algorithm>

namespace eng {

namespace {
uint64_t nextMeshUid = 1;
size_t liveMeshes = 0;
} // namespace

void (*Mesh::destroyHook)(const Mesh*) = nullptr;

Mesh::Mesh() : uid(nextMeshUid++) { ++liveMeshes; }

// The hook runs first, while the arrays and uid are still intact and can be read through the
// pointer.
Mesh::~Mesh() {
    if (destroyHook) destroyHook(this);
    --liveMeshes;
}

size_t Mesh::LiveCount() { return liveMeshes; }

void Mesh::Clear() {
    vertices.clear();
    uvs.clear();
    colors.clear();
    indices.clear();
    boundsMin = boundsMax = {};
    ++version;
}

// The version stays as it was, because the contents do not change.
void Mesh::Reserve(size_t vertexCount, size_t indexCount, bool withColors) {
    vertices.reserve(vertexCount);
    uvs.reserve(vertexCount);
    if (withColors) colors.reserve(vertexCount);
    indices.reserve(indexCount);
}

void Mesh::SetVertices(std::span<const Vec3> v) {
    vertices.assign(v.begin(), v.end());
    ++version;
}

void Mesh::SetUVs(std::span<const Vec2> uv) {
    uvs.assign(uv.begin(), uv.end());
    ++version;
}

void Mesh::SetColors(std::span<const Color> c) {
    colors.assign(c.begin(), c.end());
    ++version;
}

void Mesh::SetTriangles(std::span<const uint32_t> idx, bool calculateBounds) {
    indices.assign(idx.begin(), idx.end());
    if (calculateBounds) RecalculateBounds();
    ++version;
}

// The mesh now has the capacity of the vector passed in, not what Reserve set aside.
void Mesh::SetVertices(std::vector<Vec3>&& v) {
    vertices = std::move(v);
    ++version;
}

void Mesh::SetUVs(std::vector<Vec2>&& uv) {
    uvs = std::move(uv);
    ++version;
}

void Mesh::SetTriangles(std::vector<uint32_t>&& idx, bool calculateBounds) {
    indices = std::move(idx);
    if (calculateBounds) RecalculateBounds();
    ++version;
}

// Covers every vertex, whether or not an index uses it: (0, 0, 0) and (2, -1, 3) give a box from
// (0, -1, 0) to (2, 0, 3). The version is left to the caller.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = {};
        return;
    }
    // In locals: the members would be stored back on every vertex.
    float x0 = vertices[0].x, y0 = vertices[0].y, z0 = vertices[0].z;
    float x1 = x0, y1 = y0, z1 = z0;
    for (const Vec3& p : vertices) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        z0 = std::min(z0, p.z);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
        z1 = std::max(z1, p.z);
    }
    boundsMin = {x0, y0, z0};
    boundsMax = {x1, y1, z1};
}

} // namespace eng
