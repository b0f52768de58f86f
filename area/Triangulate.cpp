#include "area/Triangulate.h"

#include <algorithm>
#include <cmath>

using eng::Vec2;

namespace {

// Below this size a whole scan beats building the boxes.
constexpr int kBoxedMinPoints = 40;
constexpr int kChunk = 8;  // consecutive ring points per box
constexpr int kGroup = 8;  // boxes per group box

struct Box {
    double cx, cy, hx, hy; // centre and half extents
    int live;              // points of the box not yet clipped
};

class RingBoxes {
public:
    bool Build(std::span<const Vec2> points) {
        // Huge or tiny magnitudes would let single-precision overflow or
        // underflow decide the containment test; leave those to the whole scan.
        for (const Vec2& p : points)
            if (!(std::fabs(p.x) <= 1e15f && std::fabs(p.y) <= 1e15f)) return false;
        const size_t n = points.size();
        chunks_.clear();
        groups_.clear();
        for (size_t i = 0; i < n; i += kChunk) chunks_.push_back(Bounds(points, i, std::min(n, i + kChunk)));
        for (size_t c = 0; c < chunks_.size(); c += kGroup) {
            Box g = chunks_[c];
            for (size_t k = c + 1; k < std::min(chunks_.size(), c + kGroup); ++k) Merge(g, chunks_[k]);
            groups_.push_back(g);
        }
        Box all = groups_[0];
        for (const Box& g : groups_) Merge(all, g);
        reach_ = 2.0 * std::max(all.hx, all.hy);
        return true;
    }

    void Remove(int p) {
        --chunks_[static_cast<size_t>(p / kChunk)].live;
        --groups_[static_cast<size_t>(p / (kChunk * kGroup))].live;
    }

    // True when visit(p) holds for some point p in a box the triangle may touch.
    template <class Visit>
    bool AnyNear(Vec2 A, Vec2 B, Vec2 C, int n, Visit&& visit) const {
        const Probe t(A, B, C, reach_);
        for (size_t g = 0; g < groups_.size(); ++g) {
            if (groups_[g].live == 0 || t.Misses(groups_[g])) continue;
            const size_t cEnd = std::min(chunks_.size(), (g + 1) * kGroup);
            for (size_t c = g * kGroup; c < cEnd; ++c) {
                if (chunks_[c].live == 0 || t.Misses(chunks_[c])) continue;
                const int pEnd = std::min(n, static_cast<int>((c + 1) * kChunk));
                for (int p = static_cast<int>(c * kChunk); p < pEnd; ++p)
                    if (visit(p)) return true;
            }
        }
        return false;
    }

private:
    struct Edge {
        double px, py, dx, dy, adx, ady, margin;
        // reach bounds |x - px| and |y - py| over the whole ring.
        Edge(double ax, double ay, double bx, double by, double reach)
            : px(ax), py(ay), dx(bx - ax), dy(by - ay), adx(std::fabs(dx)), ady(std::fabs(dy)),
              margin(1e-5 * (adx + ady) * reach + 1e-40) {}

        // True when the whole box lies clearly left of the edge's line, outside
        // a clockwise triangle. The edge product is linear, so over the box it
        // spans its centre's value plus or minus the half extents' share; the
        // margin is far above the rounding of the single-precision product
        // for any point of the ring.
        bool Beyond(const Box& b) const {
            const double c = dx * (b.cy - py) - dy * (b.cx - px);
            return c > ady * b.hx + adx * b.hy + margin;
        }
    };

    struct Probe {
        Edge e[3];
        double cx, cy, hx, hy;
        Probe(Vec2 A, Vec2 B, Vec2 C, double reach)
            : e{{A.x, A.y, B.x, B.y, reach}, {B.x, B.y, C.x, C.y, reach}, {C.x, C.y, A.x, A.y, reach}} {
            const double x0 = std::min({A.x, B.x, C.x}), x1 = std::max({A.x, B.x, C.x});
            const double y0 = std::min({A.y, B.y, C.y}), y1 = std::max({A.y, B.y, C.y});
            // Slack for rounding at the triangle's own bounds.
            cx = 0.5 * (x0 + x1);
            cy = 0.5 * (y0 + y1);
            hx = 0.5 * (x1 - x0) + 1e-5 * reach + 1e-30;
            hy = 0.5 * (y1 - y0) + 1e-5 * reach + 1e-30;
        }

        // Ears are clockwise (or collinear), so their three edge products add
        // up to at most about zero: a point clearly outside one edge has
        // another product clearly negative and cannot have all three of one
        // sign, which containment needs.
        bool Misses(const Box& b) const {
            if (std::fabs(b.cx - cx) > b.hx + hx || std::fabs(b.cy - cy) > b.hy + hy) return true;
            return e[0].Beyond(b) || e[1].Beyond(b) || e[2].Beyond(b);
        }
    };

    static Box Bounds(std::span<const Vec2> points, size_t from, size_t to) {
        double x0 = points[from].x, y0 = points[from].y, x1 = x0, y1 = y0;
        for (size_t i = from + 1; i < to; ++i) {
            x0 = std::min<double>(x0, points[i].x);
            y0 = std::min<double>(y0, points[i].y);
            x1 = std::max<double>(x1, points[i].x);
            y1 = std::max<double>(y1, points[i].y);
        }
        return {0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.5 * (x1 - x0), 0.5 * (y1 - y0), static_cast<int>(to - from)};
    }
    static void Merge(Box& a, const Box& b) {
        const double x0 = std::min(a.cx - a.hx, b.cx - b.hx), x1 = std::max(a.cx + a.hx, b.cx + b.hx);
        const double y0 = std::min(a.cy - a.hy, b.cy - b.hy), y1 = std::max(a.cy + a.hy, b.cy + b.hy);
        a = {0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.5 * (x1 - x0), 0.5 * (y1 - y0), a.live + b.live};
    }

    std::vector<Box> chunks_, groups_;
    double reach_ = 0; // the ring's larger extent
};

} // namespace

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
    RingBoxes boxes;
    const bool boxed = n >= kBoxedMinPoints && boxes.Build(vertices);
    int remaining = n;
    int u = 0, v = 1, w = 2;
    int guard = 7 * n;
    for (;;) {
        const Vec2 A = vertices[static_cast<size_t>(u)];
        const Vec2 B = vertices[static_cast<size_t>(v)];
        const Vec2 C = vertices[static_cast<size_t>(w)];
        bool ear = TriangleIsClockwise(A, B, C);
        if (ear) {
            // Only whether some live point lies inside matters, not which one.
            auto blocks = [&](int p) {
                return p != u && p != v && p != w && !removed[static_cast<size_t>(p)] &&
                       TriangleContainsPoint(A, B, C, vertices[static_cast<size_t>(p)]);
            };
            if (boxed) {
                ear = !boxes.AnyNear(A, B, C, n, blocks);
            } else {
                for (int p = 0; p < n && ear; ++p) ear = !blocks(p);
            }
        }
        if (ear) {
            triangles.insert(triangles.end(), {u, v, w});
            if (remaining == 3) return;
            removed[static_cast<size_t>(v)] = 1;
            if (boxed) boxes.Remove(v);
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
