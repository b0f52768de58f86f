#include "engine/render/Mesh.h"
#include <algorithm>

namespace eng {

namespace {
uint64_t nextMeshUid = 1;
size_t liveMeshes = 0;
} // namespace

void (*Mesh::destroyHook)(const Mesh*) = nullptr;

Mesh::Mesh() : uid(nextMeshUid++) { ++liveMeshes; }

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

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = {};
        return;
    }
    boundsMin = boundsMax = vertices[0];
    for (const Vec3& p : vertices) {
        boundsMin = {std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z)};
        boundsMax = {std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z)};
    }
}

} // namespace eng
