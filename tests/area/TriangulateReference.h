#pragma once
#include "area/Triangulate.h"
#include <vector>

// Ear clipping that scans every live point for each candidate ear, step by
// step as the triangulation is defined. The game's version must give exactly
// these triangles, however it finds the points near an ear.
// With guarded set, the walk also stops after 7n + 1 triples, as it did before
// it learned to stop only when a whole turn of the ring finds no ear: rings
// that complete that way must still give the same triangles.
inline std::vector<int32_t> ReferenceTriangulation(const std::vector<eng::Vec2>& ring, bool guarded = false) {
    const int n = static_cast<int>(ring.size());
    std::vector<int32_t> out;
    if (n < 3) return out;
    if (n == 3) return {0, 1, 2};
    std::vector<bool> removed(static_cast<size_t>(n), false);
    int remaining = n, u = 0, v = 1, w = 2, failures = 0;
    for (int guard = 7 * n;; --guard) {
        bool ear = Triangulate::TriangleIsClockwise(ring[u], ring[v], ring[w]);
        for (int p = 0; ear && p < n; ++p)
            if (p != u && p != v && p != w && !removed[p] &&
                Triangulate::TriangleContainsPoint(ring[u], ring[v], ring[w], ring[p]))
                ear = false;
        if (ear) {
            out.insert(out.end(), {u, v, w});
            if (remaining == 3) return out;
            removed[v] = true;
            --remaining;
            failures = 0;
        } else {
            u = v;
            if (++failures >= remaining) return out;
        }
        v = w;
        do w = (w + 1) % n;
        while (removed[w]);
        if (guarded && guard <= 0) return out;
    }
}
