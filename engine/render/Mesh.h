#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include <cstdint>
#include <span>
#include <vector>

namespace eng {

// Triangle mesh: positions, texture coordinates, optional colours, indices.
// Setters copy into storage that keeps its capacity, so a mesh rebuilt every
// frame allocates only while it grows. `Version` tells a backend to re-upload.
class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Hint that the mesh changes often (dynamic GPU buffers).
    void MarkDynamic() { dynamic = true; }
    bool IsDynamic() const { return dynamic; }

    void Clear();
    // Room for this many vertices and indices (positions, uvs, and colours
    // when asked), so later setters up to that size allocate nothing.
    void Reserve(size_t vertexCount, size_t indexCount, bool withColors = false);
    void SetVertices(std::span<const Vec3> v);
    void SetUVs(std::span<const Vec2> uv);
    void SetColors(std::span<const Color> c);
    void SetTriangles(std::span<const uint32_t> indices, bool calculateBounds = true);
    // The same, taking the vector's storage instead of copying it.
    void SetVertices(std::vector<Vec3>&& v);
    void SetUVs(std::vector<Vec2>&& uv);
    void SetTriangles(std::vector<uint32_t>&& indices, bool calculateBounds = true);
    // The positions, to change in place (counts as a change; the bounds stay as they were).
    std::span<Vec3> EditVertices() {
        ++version;
        return vertices;
    }
    // The storage itself, to fill in place without a copy (counts as a change;
    // the bounds are the caller's to set after, RecalculateBounds or SetBounds).
    struct Storage {
        std::vector<Vec3>& vertices;
        std::vector<Vec2>& uvs;
        std::vector<Color>& colors;
        std::vector<uint32_t>& indices;
    };
    Storage Edit() {
        ++version;
        return {vertices, uvs, colors, indices};
    }
    void RecalculateBounds();
    // Bounds the caller worked out while making the vertices (what RecalculateBounds would give).
    void SetBounds(Vec3 min, Vec3 max) {
        boundsMin = min;
        boundsMax = max;
    }

    const std::vector<Vec3>& Vertices() const { return vertices; }
    const std::vector<Vec2>& UVs() const { return uvs; }
    const std::vector<Color>& Colors() const { return colors; }
    const std::vector<uint32_t>& Indices() const { return indices; }
    size_t VertexCount() const { return vertices.size(); }
    size_t IndexCount() const { return indices.size(); }

    Vec3 BoundsMin() const { return boundsMin; }
    Vec3 BoundsMax() const { return boundsMax; }

    uint64_t Uid() const { return uid; }
    uint64_t Version() const { return version; }

    static size_t LiveCount();
    static void (*destroyHook)(const Mesh*);

private:
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    Vec3 boundsMin{};
    Vec3 boundsMax{};
    uint64_t uid;
    uint64_t version = 1;
    bool dynamic = false;
};

} // namespace eng
