/*
 * Gathers meshes into runs and returns one merged mesh per run, reusing last frame's result where
 * it can. While the added parts match the keys of the run at the cursor, they are only compared;
 * the first mismatch copies the matched ones to the pending list, which Finish then builds from.
 * Finish advances the cursor and Drop does not, so runs pair up between frames by the order in
 * which they are finished. The vertex, index, UV and colour buffers are members shared by all
 * builds.
 */
#include "engine/render/DrawBatcher.h"
#include <algorithm>
#include <cstring>

namespace eng {

DrawBatcher::DrawBatcher() {
    runs.reserve(16);
    pending.reserve(256);
}

void DrawBatcher::AddOther(const Mesh& mesh, Vec3 offset) {
    if (count == 0) {
        if (cursor == runs.size()) {
            // Runs are held by pointer, so a mesh reference returned by Finish stays valid when
            // this vector grows.
            runs.push_back(std::make_unique<Run>());
            runs.back()->mesh.MarkDynamic();
        }
        current = runs[cursor].get();
        matching = true;
        moved = false;
    }
    if (matching) {
        if (MatchNextKey(mesh, offset)) return;
        TakePendingFromKeys();
    }
    pending.push_back({&mesh, offset});
    ++count;
}

// Turns the matched prefix into explicit parts. If the keys are A, B, C and this run adds A, B, D,
// then A and B are taken from the keys here and D is appended by the caller. The key's mesh
// pointer is usable because matching set it in this run.
void DrawBatcher::TakePendingFromKeys() {
    pending.clear();
    for (size_t i = 0; i < count; ++i) {
        Key& k = current->keys[i];
        pending.push_back({k.mesh, k.moved ? k.moveTo : k.offset});
        k.moved = false;
    }
    matching = false;
}

// Needs at least one Add since the last Finish or Drop, as that is what sets the current run. If
// nothing changed, the mesh is returned untouched and neither counter moves.
const Mesh& DrawBatcher::Finish() {
    Run& run = *current;
    ++cursor;
    if (matching && count == run.keys.size()) {
        if (moved) {
            // Same meshes, some moved: their vertices again from their own, plus the new offset.
            ++moves;
            std::span<Vec3> out = run.mesh.EditVertices();
            for (Key& k : run.keys) {
                if (!k.moved) continue;
                k.moved = false;
                k.offset = k.moveTo;
                const Vec3 o = k.offset;
                // Starting from the source vertices rather than shifting the merged ones keeps
                // rounding errors from adding up over many moves.
                const std::vector<Vec3>& src = k.mesh->Vertices();
                for (uint32_t v = 0; v < k.vertexCount; ++v)
                    out[k.firstVertex + v] = {src[v].x + o.x, src[v].y + o.y, src[v].z + o.z};
            }
        }
    } else {
        if (matching) TakePendingFromKeys(); // fewer parts than before
        Build(run, pending);
    }
    current = nullptr;
    count = 0;
    return run.mesh;
}

// A moved flag left set would make a later Finish write that part at its abandoned offset. After a
// mismatch the flags are already cleared.
void DrawBatcher::Drop() {
    // The run's mesh stays as it was, for the next run to compare with.
    if (current && matching)
        for (size_t i = 0; i < count; ++i) current->keys[i].moved = false;
    current = nullptr;
    count = 0;
}

const Mesh& DrawBatcher::Merge(std::span<const Part> parts) {
    for (const Part& p : parts) Add(*p.mesh, p.offset);
    return Finish();
}

void DrawBatcher::Build(Run& run, std::span<const Part> parts) {
    ++rebuilds;
    run.keys.clear();
    size_t vertexTotal = 0, indexTotal = 0;
    for (const Part& part : parts) {
        const Mesh& mesh = *part.mesh;
        const size_t n = mesh.VertexCount();
        // Whole triangles only, as a backend draws them.
        const size_t count = mesh.IndexCount() - mesh.IndexCount() % 3;
        uint32_t highest = 0;
        for (uint32_t i : mesh.Indices()) highest = std::max(highest, i);
        const bool drawn = count > 0 && highest < n;
        // A part that adds nothing still gets a key, because matching compares keys with parts by
        // position.
        Key& k = run.keys.emplace_back();
        k.uid = mesh.Uid();
        k.version = mesh.Version();
        k.offset = part.offset;
        k.firstVertex = static_cast<uint32_t>(vertexTotal);
        k.vertexCount = static_cast<uint32_t>(drawn ? n : 0);
        if (!drawn) continue;
        vertexTotal += n;
        indexTotal += count;
    }
    vertices.resize(vertexTotal);
    uvs.resize(vertexTotal);
    colors.resize(vertexTotal);
    indices.resize(indexTotal);
    size_t at = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Key& k = run.keys[p];
        if (k.vertexCount == 0) continue;
        const Mesh& mesh = *parts[p].mesh;
        const size_t n = k.vertexCount, base = k.firstVertex;
        const Vec3 o = k.offset;
        const std::vector<Vec3>& src = mesh.Vertices();
        for (size_t v = 0; v < n; ++v) vertices[base + v] = {src[v].x + o.x, src[v].y + o.y, src[v].z + o.z};
        if (mesh.UVs().size() == n) std::copy(mesh.UVs().begin(), mesh.UVs().end(), uvs.begin() + base);
        else std::fill_n(uvs.begin() + base, n, Vec2{0.0f, 0.0f});
        if (mesh.Colors().size() == n) std::copy(mesh.Colors().begin(), mesh.Colors().end(), colors.begin() + base);
        else std::fill_n(colors.begin() + base, n, Color::White());
        const size_t count = mesh.IndexCount() - mesh.IndexCount() % 3;
        const uint32_t first = static_cast<uint32_t>(base);
        const std::vector<uint32_t>& idx = mesh.Indices();
        // Indices are rebased to the part's place in the merged mesh: after a first part of 4
        // vertices, index 2 of the second becomes 6.
        for (size_t i = 0; i < count; ++i) indices[at + i] = first + idx[i];
        at += count;
    }
    run.mesh.SetVertices(vertices);
    run.mesh.SetUVs(uvs);
    run.mesh.SetColors(colors);
    run.mesh.SetTriangles(indices, false);
}

} // namespace eng
