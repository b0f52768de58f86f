#include "area/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

using eng::Vec2;

namespace {

// Up to this size one pass over the live points beats testing boxes.
constexpr int kBoxedMinPoints = 400;
constexpr int kLanes = 4;      // points tested together
constexpr int kGroup = 64;     // points per box
constexpr int kSuperGroup = 8; // boxes per box of boxes

// Bound of the relative error of a single-precision edge product
// (dx * ey - dy * ex from float differences: four roundings, 4u, plus u of
// slack for evaluating the bound itself in double) and of underflow.
constexpr double kRelativeError = 5.0 / 16777216.0;
constexpr double kUnderflow = 1e-43;

typedef float Floats __attribute__((vector_size(4 * kLanes)));
typedef int Ints __attribute__((vector_size(4 * kLanes)));

// The containment test exactly as TriangleContainsPoint computes it, for
// kLanes points at once. A removed or padding point is NaN: every product is
// NaN and compares false. The ear's own corners give a zero product.
inline bool AnyInside(Vec2 A, Vec2 B, Vec2 C, const float* xs, const float* ys, int count) {
    const float abx = B.x - A.x, aby = B.y - A.y, bcx = C.x - B.x, bcy = C.y - B.y, cax = A.x - C.x, cay = A.y - C.y;
    Ints any{};
    for (int i = 0; i < count; i += kLanes) {
        // A blocker usually shows early; look every few rounds.
        if ((i & (8 * kLanes - 1)) == 0 && i > 0) {
            int folded = 0;
            for (int k = 0; k < kLanes; ++k) folded |= any[k];
            if (folded) return true;
        }
        Floats px, py;
        __builtin_memcpy(&px, xs + i, sizeof px);
        __builtin_memcpy(&py, ys + i, sizeof py);
        const Floats cAB = abx * (py - A.y) - aby * (px - A.x);
        const Floats cBC = bcx * (py - B.y) - bcy * (px - B.x);
        const Floats cCA = cax * (py - C.y) - cay * (px - C.x);
        const Floats zero{};
        any |= ((cAB > zero) & (cBC > zero) & (cCA > zero)) | ((cAB < zero) & (cBC < zero) & (cCA < zero));
    }
    int folded = 0;
    for (int k = 0; k < kLanes; ++k) folded |= any[k];
    return folded != 0;
}

struct Box {
    float x0, y0, x1, y1; // exact bounds of the box's points
    int live;             // points of the box not yet clipped
};

// Decides whether no point of a box can pass the single-precision
// containment test of one candidate ear. The three edge products of any
// point add up to twice the triangle's signed area, which the ear test found
// to be at most about zero. So if one product is, for every point of the
// box, above three times the rounding bound plus the area test's own
// rounding, another is below minus the rounding bound: the float signs
// differ and the point is outside, however thin the triangle.
class EarProbe {
public:
    EarProbe(Vec2 A, Vec2 B, Vec2 C) : e_{{A, B}, {B, C}, {C, A}} {
        const double bx = double(B.x) - A.x, by = double(B.y) - A.y;
        const double cx = double(C.x) - A.x, cy = double(C.y) - A.y;
        areaSlack_ = kRelativeError * (std::fabs(bx * cy) + std::fabs(by * cx)) + kUnderflow;
        const Vec2 v[3] = {A, B, C};
        for (int i = 0; i < 3; ++i) {
            if (v[i].x < v[lowX_].x) lowX_ = i;
            if (v[i].x > v[highX_].x) highX_ = i;
            if (v[i].y < v[lowY_].y) lowY_ = i;
            if (v[i].y > v[highY_].y) highY_ = i;
        }
        x0_ = v[lowX_].x, x1_ = v[highX_].x, y0_ = v[lowY_].y, y1_ = v[highY_].y;
        for (const Edge& e : e_) span_ = std::max(span_, std::fabs(e.dx) + std::fabs(e.dy));
    }

    bool Misses(const Box& b) const {
        // Each product's terms are at most the edge's |dx| + |dy| times the
        // furthest a point of the box lies from a corner along x or y.
        const double reach = std::max({double(b.x1) - x0_, double(x1_) - b.x0, double(b.y1) - y0_, double(y1_) - b.y0});
        const double bound = span_ * reach;
        const double need = 3.0 * (kRelativeError * bound + kUnderflow) + areaSlack_;
        // Wholly beyond one edge: the product is linear over the box, so its
        // least value is at a corner.
        for (const Edge& e : e_) {
            const double low = e.dx * (double(e.dx >= 0 ? b.y0 : b.y1) - e.ay) -
                               e.dy * (double(e.dy >= 0 ? b.x1 : b.x0) - e.ax);
            if (low > need) return true;
        }
        // Past the triangle's extent on one side: beyond one or the other
        // edge at the corner that reaches furthest that way.
        int corner = -1;
        if (b.x0 > x1_) corner = highX_;
        else if (b.x1 < x0_) corner = lowX_;
        else if (b.y0 > y1_) corner = highY_;
        else if (b.y1 < y0_) corner = lowY_;
        return corner >= 0 && LeastOfLarger(e_[(corner + 2) % 3], e_[corner], b) > need;
    }

private:
    struct Edge {
        double ax, ay, dx, dy;
        Edge(Vec2 a, Vec2 b) : ax(a.x), ay(a.y), dx(double(b.x) - a.x), dy(double(b.y) - a.y) {}
        double At(double x, double y) const { return dx * (y - ay) - dy * (x - ax); }
    };

    // The larger of two linear products is convex: over a box it is least at
    // a corner or where the two are equal on a side.
    static double LeastOfLarger(const Edge& f, const Edge& g, const Box& b) {
        const double xs[2] = {b.x0, b.x1}, ys[2] = {b.y0, b.y1};
        double least = std::numeric_limits<double>::infinity();
        auto at = [&](double x, double y) { least = std::min(least, std::max(f.At(x, y), g.At(x, y))); };
        for (double x : xs)
            for (double y : ys) at(x, y);
        for (double x : xs) {
            const double d0 = f.At(x, ys[0]) - g.At(x, ys[0]), d1 = f.At(x, ys[1]) - g.At(x, ys[1]);
            if ((d0 < 0) != (d1 < 0)) at(x, ys[0] + (ys[1] - ys[0]) * (d0 / (d0 - d1)));
        }
        for (double y : ys) {
            const double d0 = f.At(xs[0], y) - g.At(xs[0], y), d1 = f.At(xs[1], y) - g.At(xs[1], y);
            if ((d0 < 0) != (d1 < 0)) at(xs[0] + (xs[1] - xs[0]) * (d0 / (d0 - d1)), y);
        }
        return least;
    }

    Edge e_[3];
    double areaSlack_;
    int lowX_ = 0, highX_ = 0, lowY_ = 0, highY_ = 0;
    float x0_, x1_, y0_, y1_;
    double span_ = 0; // the largest |dx| + |dy| of the three edges
};

// The ring's points as separate x and y lanes, padded with NaN; a clipped
// point turns NaN too, so scans need no flags. Small rings keep their live
// points packed at the front; large ones keep ring order under boxes.
class Lanes {
public:
    Lanes(std::span<const Vec2> points, bool packed) : n_(static_cast<int>(points.size())), packed_(packed) {
        padded_ = (n_ + kLanes - 1) / kLanes * kLanes;
        data_.assign(static_cast<size_t>(2 * padded_), std::numeric_limits<float>::quiet_NaN());
        if (packed_) {
            slot_.resize(static_cast<size_t>(2 * n_));
            for (int i = 0; i < n_; ++i) slot_[static_cast<size_t>(i)] = slot_[static_cast<size_t>(n_ + i)] = i;
        }
        for (int i = 0; i < n_; ++i) {
            xs()[i] = points[static_cast<size_t>(i)].x;
            ys()[i] = points[static_cast<size_t>(i)].y;
        }
        live_ = n_;
    }

    void Remove(int p) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        if (!packed_) {
            xs()[p] = ys()[p] = nan;
            return;
        }
        // Move the last live point into p's place.
        const int s = slot_[static_cast<size_t>(p)], last = --live_;
        const int moved = slot_[static_cast<size_t>(n_ + last)];
        xs()[s] = xs()[last];
        ys()[s] = ys()[last];
        slot_[static_cast<size_t>(n_ + s)] = moved;
        slot_[static_cast<size_t>(moved)] = s;
        xs()[last] = ys()[last] = nan;
    }

    bool AnyInside(Vec2 A, Vec2 B, Vec2 C, int from, int count) const {
        return ::AnyInside(A, B, C, xs() + from, ys() + from, count);
    }
    int LiveRounded() const { return (live_ + kLanes - 1) / kLanes * kLanes; }

private:
    float* xs() { return data_.data(); }
    float* ys() { return data_.data() + padded_; }
    const float* xs() const { return data_.data(); }
    const float* ys() const { return data_.data() + padded_; }

    int n_, padded_, live_;
    bool packed_;
    std::vector<float> data_;
    std::vector<int> slot_; // point -> lane, then lane -> point
};

class RingBoxes {
public:
    bool Build(std::span<const Vec2> points) {
        // Keep every float product finite; rings beyond this go to the whole scan.
        for (const Vec2& p : points)
            if (!(std::fabs(p.x) <= 1e15f && std::fabs(p.y) <= 1e15f)) return false;
        const size_t n = points.size();
        for (size_t i = 0; i < n; i += kGroup) groups_.push_back(Bounds(points, i, std::min(n, i + kGroup)));
        for (size_t g = 0; g < groups_.size(); g += kSuperGroup) {
            Box s = groups_[g];
            for (size_t k = g + 1; k < std::min(groups_.size(), g + kSuperGroup); ++k) Merge(s, groups_[k]);
            supers_.push_back(s);
        }
        return true;
    }

    void Remove(int p) {
        --groups_[static_cast<size_t>(p / kGroup)].live;
        --supers_[static_cast<size_t>(p / (kGroup * kSuperGroup))].live;
    }

    bool AnyInside(const Lanes& lanes, int n, Vec2 A, Vec2 B, Vec2 C) const {
        const EarProbe probe(A, B, C);
        for (size_t s = 0; s < supers_.size(); ++s) {
            if (supers_[s].live == 0 || probe.Misses(supers_[s])) continue;
            const size_t gEnd = std::min(groups_.size(), (s + 1) * kSuperGroup);
            for (size_t g = s * kSuperGroup; g < gEnd; ++g) {
                if (groups_[g].live == 0 || probe.Misses(groups_[g])) continue;
                const int from = static_cast<int>(g) * kGroup;
                const int count = (std::min(n, from + kGroup) - from + kLanes - 1) / kLanes * kLanes;
                if (lanes.AnyInside(A, B, C, from, count)) return true;
            }
        }
        return false;
    }

private:
    static Box Bounds(std::span<const Vec2> points, size_t from, size_t to) {
        Box b{points[from].x, points[from].y, points[from].x, points[from].y, static_cast<int>(to - from)};
        for (size_t i = from + 1; i < to; ++i) {
            b.x0 = std::min(b.x0, points[i].x);
            b.y0 = std::min(b.y0, points[i].y);
            b.x1 = std::max(b.x1, points[i].x);
            b.y1 = std::max(b.y1, points[i].y);
        }
        return b;
    }
    static void Merge(Box& a, const Box& b) {
        a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1), a.live + b.live};
    }

    std::vector<Box> groups_, supers_;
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
    Lanes lanes(vertices, !boxed);

    int remaining = n;
    int u = 0, v = 1, w = 2;
    // Triples examined since the last ear. Once it reaches the number of
    // points left, the window is back at a triple it already failed with
    // nothing changed, so no ear would ever be found again.
    int failures = 0;
    for (;;) {
        const Vec2 A = vertices[static_cast<size_t>(u)];
        const Vec2 B = vertices[static_cast<size_t>(v)];
        const Vec2 C = vertices[static_cast<size_t>(w)];
        bool ear = TriangleIsClockwise(A, B, C);
        if (ear) ear = boxed ? !boxes.AnyInside(lanes, n, A, B, C) : !lanes.AnyInside(A, B, C, 0, lanes.LiveRounded());
        if (ear) {
            triangles.insert(triangles.end(), {u, v, w});
            if (remaining == 3) return;
            removed[static_cast<size_t>(v)] = 1;
            lanes.Remove(v);
            if (boxed) boxes.Remove(v);
            --remaining;
            failures = 0;
        } else {
            u = v;
            if (++failures >= remaining) return;
        }
        // The window only moves forward; at least three points remain, so the
        // search for the next live point always ends.
        v = w;
        do {
            w = w + 1 == n ? 0 : w + 1;
        } while (removed[static_cast<size_t>(w)]);
    }
}
