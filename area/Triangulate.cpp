#include "area/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

using eng::Vec2;

namespace {

// Up to this size one pass over the live points beats testing boxes.
constexpr int kBoxedMinPoints = 400;
// From this size a grid finds the points near a candidate.
constexpr int kGridMinPoints = 160;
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
            const double low =
                e.dx * (double(e.dx >= 0 ? b.y0 : b.y1) - e.ay) - e.dy * (double(e.dy >= 0 ? b.x1 : b.x0) - e.ax);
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
    // a corner or where the two are equal on a side. Along a side each is
    // linear, so the crossing's value comes from the corners' values.
    static double LeastOfLarger(const Edge& f, const Edge& g, const Box& b) {
        const double w = double(b.x1) - b.x0, h = double(b.y1) - b.y0;
        const double f00 = f.At(b.x0, b.y0), g00 = g.At(b.x0, b.y0);
        const double f10 = f00 - f.dy * w, g10 = g00 - g.dy * w;
        const double f01 = f00 + f.dx * h, g01 = g00 + g.dx * h;
        const double f11 = f10 + f.dx * h, g11 = g10 + g.dx * h;
        double least = std::min(std::min(std::max(f00, g00), std::max(f10, g10)),
                                std::min(std::max(f01, g01), std::max(f11, g11)));
        auto side = [&](double fa, double ga, double fb, double gb) {
            const double da = fa - ga, db = fb - gb;
            if ((da < 0) != (db < 0)) least = std::min(least, fa + (fb - fa) * (da / (da - db)));
        };
        side(f00, g00, f10, g10);
        side(f01, g01, f11, g11);
        side(f00, g00, f01, g01);
        side(f10, g10, f11, g11);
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
        // Level rings are mostly small: keep those off the heap.
        if (padded_ <= kInline) {
            data_ = inlineData_;
            slot_ = inlineSlot_;
        } else {
            heapData_.resize(static_cast<size_t>(2 * padded_));
            heapSlot_.resize(static_cast<size_t>(2 * n_));
            data_ = heapData_.data();
            slot_ = heapSlot_.data();
        }
        std::fill_n(data_, 2 * padded_, std::numeric_limits<float>::quiet_NaN());
        if (packed_)
            for (int i = 0; i < n_; ++i) slot_[i] = slot_[n_ + i] = i;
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
        const int s = slot_[p], last = --live_;
        const int moved = slot_[n_ + last];
        xs()[s] = xs()[last];
        ys()[s] = ys()[last];
        slot_[n_ + s] = moved;
        slot_[moved] = s;
        xs()[last] = ys()[last] = nan;
    }

    bool AnyInside(Vec2 A, Vec2 B, Vec2 C, int from, int count) const {
        return ::AnyInside(A, B, C, xs() + from, ys() + from, count);
    }
    int LiveRounded() const { return (live_ + kLanes - 1) / kLanes * kLanes; }

private:
    float* xs() { return data_; }
    float* ys() { return data_ + padded_; }
    const float* xs() const { return data_; }
    const float* ys() const { return data_ + padded_; }

    static constexpr int kInline = 64;
    int n_, padded_, live_;
    bool packed_;
    float* data_;
    int* slot_; // point -> lane, then lane -> point
    float inlineData_[2 * kInline];
    int inlineSlot_[2 * kInline];
    std::vector<float> heapData_;
    std::vector<int> heapSlot_;
};

// The ring's points bucketed in a grid, stored cell by cell so that a row
// of cells is one run of lanes. A query proves with the probe that no point
// outside the candidate's slightly widened bounds can count as inside, then
// scans the cells under those bounds; for a candidate too thin to prove that
// (the float test can then say "inside" far away), it has no answer.
class RingGrid {
public:
    bool Build(std::span<const Vec2> points) {
        const int n = static_cast<int>(points.size());
        x0_ = x1_ = points[0].x;
        y0_ = y1_ = points[0].y;
        for (const Vec2& p : points) {
            if (!(std::fabs(p.x) <= 1e15f && std::fabs(p.y) <= 1e15f)) return false;
            x0_ = std::min(x0_, p.x), x1_ = std::max(x1_, p.x);
            y0_ = std::min(y0_, p.y), y1_ = std::max(y1_, p.y);
        }
        const float w = x1_ - x0_, h = y1_ - y0_;
        if (!(w > 0 && h > 0)) return false;
        reach_ = std::max(w, h);
        const double cells = std::max(1.0, n / 2.0);
        cols_ = std::clamp(static_cast<int>(std::lround(std::sqrt(cells * w / h))), 1, 1024);
        rows_ = std::clamp(static_cast<int>(std::lround(cells / cols_)), 1, 1024);
        scaleX_ = static_cast<float>(cols_) / w;
        scaleY_ = static_cast<float>(rows_) / h;
        start_.assign(static_cast<size_t>(cols_ * rows_ + 1), 0);
        std::vector<int> cell(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const Vec2 p = points[static_cast<size_t>(i)];
            cell[static_cast<size_t>(i)] = Row(p.y) * cols_ + Col(p.x);
            ++start_[static_cast<size_t>(cell[static_cast<size_t>(i)] + 1)];
        }
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        const size_t padded = static_cast<size_t>(n + kLanes);
        xs_.assign(padded, std::numeric_limits<float>::quiet_NaN());
        ys_.assign(padded, std::numeric_limits<float>::quiet_NaN());
        at_.resize(static_cast<size_t>(n));
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (int i = 0; i < n; ++i) {
            const int k = fill[static_cast<size_t>(cell[static_cast<size_t>(i)])]++;
            at_[static_cast<size_t>(i)] = k;
            xs_[static_cast<size_t>(k)] = points[static_cast<size_t>(i)].x;
            ys_[static_cast<size_t>(k)] = points[static_cast<size_t>(i)].y;
        }
        return true;
    }

    void Remove(int p) {
        const size_t k = static_cast<size_t>(at_[static_cast<size_t>(p)]);
        xs_[k] = ys_[k] = std::numeric_limits<float>::quiet_NaN();
    }

    // 1: some live point is inside; 0: none; -1: cannot tell here.
    int Query(Vec2 A, Vec2 B, Vec2 C) const {
        // Past the corner V that reaches furthest in one direction, by p, the
        // larger product of V's two edges is at least p * -S / (the two edges'
        // extents that way), S being twice the signed area. Where that beats
        // the rounding (as in EarProbe, with the ring's extent as reach), no
        // point further out can pass the float test.
        const Vec2 v[3] = {A, B, C};
        const double S = (double(B.x) - A.x) * (double(C.y) - A.y) - (double(B.y) - A.y) * (double(C.x) - A.x);
        if (!(S < 0)) return -1;
        double span = 0, areaTerms = std::fabs((double(B.x) - A.x) * (double(C.y) - A.y)) +
                                     std::fabs((double(B.y) - A.y) * (double(C.x) - A.x));
        for (int i = 0; i < 3; ++i)
            span = std::max(span, std::fabs(double(v[(i + 1) % 3].x) - v[i].x) +
                                      std::fabs(double(v[(i + 1) % 3].y) - v[i].y));
        const double need =
            (3.0 * (kRelativeError * span * reach_ + kUnderflow) + kRelativeError * areaTerms + kUnderflow) * 1.0001;
        const float ax0 = std::min({A.x, B.x, C.x}), ax1 = std::max({A.x, B.x, C.x});
        const float ay0 = std::min({A.y, B.y, C.y}), ay1 = std::max({A.y, B.y, C.y});
        // The two edges at the corner reaching a side extend back from it
        // by the sum of the other corners' distances from that side.
        const double reachX1 = 3.0 * ax1 - (double(A.x) + B.x + C.x), reachX0 = (double(A.x) + B.x + C.x) - 3.0 * ax0;
        const double reachY1 = 3.0 * ay1 - (double(A.y) + B.y + C.y), reachY0 = (double(A.y) + B.y + C.y) - 3.0 * ay0;
        const double margin = 2.0 * need * std::max({reachX0, reachX1, reachY0, reachY1}) / -S;
        if (!(margin <= 0.25 * reach_)) return -1;
        const float m = static_cast<float>(std::max(margin, 1e-6 * reach_));
        const float tx0 = ax0 - m, tx1 = ax1 + m, ty0 = ay0 - m, ty1 = ay1 + m;
        if (!(tx0 < ax0 && tx1 > ax1 && ty0 < ay0 && ty1 > ay1)) return -1;
        const int c0 = Col(tx0), c1 = Col(tx1);
        for (int r = Row(ty0), rEnd = Row(ty1); r <= rEnd; ++r) {
            const int from = start_[static_cast<size_t>(r * cols_ + c0)],
                      to = start_[static_cast<size_t>(r * cols_ + c1 + 1)];
            // Lanes past the run hold other real points or NaN: testing them is harmless.
            if (to > from &&
                AnyInside(A, B, C, xs_.data() + from, ys_.data() + from, (to - from + kLanes - 1) / kLanes * kLanes))
                return 1;
        }
        return 0;
    }

private:
    // Monotone in x and y, so a range of coordinates maps to a range of cells.
    // Clamped before the conversion, which then truncates as floor would.
    int Col(float x) const {
        return static_cast<int>(std::clamp((x - x0_) * scaleX_, 0.0f, static_cast<float>(cols_ - 1)));
    }
    int Row(float y) const {
        return static_cast<int>(std::clamp((y - y0_) * scaleY_, 0.0f, static_cast<float>(rows_ - 1)));
    }

    float x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, scaleX_ = 1, scaleY_ = 1;
    double reach_ = 0; // the ring's larger extent: no two of its points are further apart along x or y
    int cols_ = 1, rows_ = 1;
    std::vector<int> start_, at_;
    std::vector<float> xs_, ys_;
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

    bool AnyInside(const EarProbe& probe, const Lanes& lanes, int n, Vec2 A, Vec2 B, Vec2 C) const {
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

    char smallRemoved[64] = {};
    std::vector<char> largeRemoved(n > 64 ? static_cast<size_t>(n) : 0, 0);
    char* removed = n > 64 ? largeRemoved.data() : smallRemoved;
    RingGrid grid;
    const bool gridded = n >= kGridMinPoints && grid.Build(vertices);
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
        if (ear) {
            int inside = gridded ? grid.Query(A, B, C) : -1;
            if (inside < 0)
                inside = boxed ? boxes.AnyInside(EarProbe(A, B, C), lanes, n, A, B, C)
                               : lanes.AnyInside(A, B, C, 0, lanes.LiveRounded());
            ear = inside == 0;
        }
        if (ear) {
            triangles.insert(triangles.end(), {u, v, w});
            if (remaining == 3) return;
            removed[v] = 1;
            lanes.Remove(v);
            if (boxed) boxes.Remove(v);
            if (gridded) grid.Remove(v);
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
        } while (removed[w]);
    }
}
