#include "area/Triangulate.h"

using eng::Vec2;

bool Triangulate::TriangleIsClockwise(Vec2 A, Vec2 B, Vec2 C) {
    const float cross = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
    return cross <= 0.0f;
}

bool Triangulate::TriangleContainsPoint(Vec2 A, Vec2 B, Vec2 C, Vec2 P) {
    const float cAB = (B.x - A.x) * (P.y - A.y) - (B.y - A.y) * (P.x - A.x);
    const float cBC = (C.x - B.x) * (P.y - B.y) - (C.y - B.y) * (P.x - B.x);
    const float cCA = (A.x - C.x) * (P.y - C.y) - (A.y - C.y) * (P.x - C.x);
    return (cAB > 0.0f && cBC > 0.0f && cCA > 0.0f) || (cAB < 0.0f && cBC < 0.0f && cCA < 0.0f);
}

void Triangulate::Execute(std::span<const Vec2> vertices, std::vector<int32_t>& triangles) {
    const int n = static_cast<int>(vertices.size());
    if (n == 3) {
        triangles.insert(triangles.end(), {0, 1, 2});
        return;
    }
    if (n < 3) return;

    std::vector<char> removed(static_cast<size_t>(n), 0);
    int remaining = n;
    int u = 0, v = 1, w = 2;
    int guard = 7 * n;
    for (;;) {
        const Vec2 A = vertices[static_cast<size_t>(u)];
        const Vec2 B = vertices[static_cast<size_t>(v)];
        const Vec2 C = vertices[static_cast<size_t>(w)];
        bool ear = TriangleIsClockwise(A, B, C);
        if (ear) {
            for (int p = 0; p < n; ++p) {
                if (p == u || p == v || p == w || removed[static_cast<size_t>(p)]) continue;
                if (TriangleContainsPoint(A, B, C, vertices[static_cast<size_t>(p)])) {
                    ear = false;
                    break;
                }
            }
        }
        if (ear) {
            triangles.insert(triangles.end(), {u, v, w});
            if (remaining == 3) return;
            removed[static_cast<size_t>(v)] = 1;
            --remaining;
        } else {
            u = v;
        }
        // The window only moves forward; at least three points remain, so the
        // search for the next live point always ends.
        v = w;
        do {
            w = w + 1 == n ? 0 : w + 1;
        } while (removed[static_cast<size_t>(w)]);
        if (guard <= 0) return;
        --guard;
    }
}
