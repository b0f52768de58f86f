// A C entry point to the triangulation for bench/triangulate/interleaved.py.
#include "area/Triangulate.h"
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {

// xy holds n points as x, y pairs; out has room for 3 * (n - 2) indices.
// Returns the number of indices written.
__attribute__((visibility("default"))) int sb_triangulate(const float* xy, int n, int32_t* out) {
    static thread_local std::vector<eng::Vec2> ring;
    static thread_local std::vector<int32_t> triangles;
    ring.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ring[static_cast<size_t>(i)] = {xy[2 * i], xy[2 * i + 1]};
    triangles.clear();
    Triangulate::Execute(ring, triangles);
    std::memcpy(out, triangles.data(), sizeof(int32_t) * triangles.size());
    return static_cast<int>(triangles.size());
}

// Asks for eight points tested at a time (where the processor has AVX2) or
// four; returns whether eight are used.
__attribute__((visibility("default"))) int sb_triangulate_wide_lanes(int on) {
    return Triangulate::UseWideLanes(on != 0) ? 1 : 0;
}
}
