#pragma once
#include "engine/core/Matrix4.h"
#include "engine/core/Vec3.h"
#include "engine/render/Mesh.h"
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace eng {

// Merges runs of meshes drawn with one material into one mesh per run, each
// part moved by its offset. A frame's runs keep their meshes by position in
// the frame: a run whose parts are the meshes (and versions) of the frame
// before keeps its mesh, with only the vertices of moved parts written again;
// any other change builds it anew. Merged meshes carry no bounds.
class DrawBatcher {
public:
    struct Part {
        const Mesh* mesh = nullptr;
        Vec3 offset{};
    };

    DrawBatcher();

    // The next run fills the frame's first run mesh again.
    void BeginFrame() {
        cursor = 0;
        Drop();
    }
    // Gathering a run: each part in draw order, then Finish for the merged
    // mesh (two parts or more), or Drop (a lone part, drawn as it is). A part
    // whose indices reach past its vertices adds nothing (a backend would not
    // draw it alone); colours and texture coordinates a part lacks are what a
    // backend reads for a mesh without them (white; 0, 0).
    void Add(const Mesh& mesh, Vec3 offset) {
        // The common case inline: the next part is the one the mesh was made of.
        if (count > 0 && matching && MatchNextKey(mesh, offset)) return;
        AddOther(mesh, offset);
    }
    size_t Count() const { return count; }
    const Mesh& Finish();
    void Drop();
    // The merged mesh of the parts, in their order (Add each, then Finish).
    const Mesh& Merge(std::span<const Part> parts);
    // How many finished runs had to build their mesh anew, and how many only moved parts.
    uint64_t Rebuilds() const { return rebuilds; }
    uint64_t Moves() const { return moves; }

    // True when the matrix only moves: its vertices can be moved on the CPU
    // to the very positions the shader would give them (each coordinate is
    // its own value plus one offset, a single rounding however the products
    // are summed).
    static bool IsTranslation(const Matrix4& m) {
        // Bit for bit (a -0 counts as a turn: such a renderer only draws on its own).
        static constexpr float kTop[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        return std::memcmp(m.m, kTop, sizeof(kTop)) == 0 && m.m[15] == 1.0f;
    }

private:
    struct Key {
        uint64_t uid = 0;
        uint64_t version = 0;
        const Mesh* mesh = nullptr; // as seen by this frame's Add (only then valid)
        Vec3 offset{};
        Vec3 moveTo{}; // this frame's offset, when `moved`
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 0; // 0: the part adds nothing
        bool moved = false;
    };
    struct Run {
        Mesh mesh;
        std::vector<Key> keys;
    };

    static bool SameOffset(Vec3 a, Vec3 b) {
        // Bit for bit, so a NaN offset does not count as a move every frame.
        static_assert(sizeof(Vec3) == 12);
        uint64_t a01, b01;
        uint32_t a2, b2;
        std::memcpy(&a01, &a.x, 8);
        std::memcpy(&b01, &b.x, 8);
        std::memcpy(&a2, &a.z, 4);
        std::memcpy(&b2, &b.z, 4);
        return ((a01 ^ b01) | (a2 ^ b2)) == 0;
    }
    // The next part is the one the run's mesh was made of there: note where it is now.
    bool MatchNextKey(const Mesh& mesh, Vec3 offset) {
        if (count >= current->keys.size()) return false;
        Key& k = current->keys[count];
        if (k.uid != mesh.Uid() || k.version != mesh.Version()) return false;
        k.mesh = &mesh;
        if (!SameOffset(k.offset, offset)) {
            k.moveTo = offset;
            k.moved = true;
            moved = true;
        }
        ++count;
        return true;
    }
    void AddOther(const Mesh& mesh, Vec3 offset);
    void Build(Run& run, std::span<const Part> parts);

    void TakePendingFromKeys();

    std::vector<std::unique_ptr<Run>> runs;
    size_t cursor = 0;
    // The run being gathered: while its parts are those its mesh was made
    // of (`matching`), they are only compared; from the first other part on
    // they are kept in `pending` for a new build.
    Run* current = nullptr;
    size_t count = 0;
    bool matching = true;
    bool moved = false;
    std::vector<Part> pending;
    uint64_t rebuilds = 0;
    uint64_t moves = 0;
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
};

} // namespace eng
