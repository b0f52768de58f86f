#include "area/Triangulate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

using eng::Vec2;

namespace {

// For rings the buckets cannot take (a coordinate beyond kBounded, or no
// width or height): up to this size one pass over the live points beats
// testing boxes.
constexpr int kBoxedMinPoints = 400;
// From this size buckets along x and y find the points near a candidate.
constexpr int kSlabMinPoints = 160;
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
// count points (a multiple of the vectors' width) at once. A removed or
// padding point is NaN: every product is NaN and compares false. The ear's
// own corners give a zero product. With Bounded, every coordinate is within
// kBounded, so live products are finite and "all of one sign" is a test of
// their least and greatest.
constexpr float kBounded = 1e15f;
template <typename F, typename I, bool Bounded>
__attribute__((always_inline)) inline bool ScanLanes(Vec2 A, Vec2 B, Vec2 C, const float* xs, const float* ys,
                                                     int count) {
    constexpr int width = sizeof(F) / sizeof(float);
    const float abx = B.x - A.x, aby = B.y - A.y, bcx = C.x - B.x, bcy = C.y - B.y, cax = A.x - C.x, cay = A.y - C.y;
    I any{};
    for (int i = 0; i < count; i += width) {
        // A blocker usually shows early; look every few rounds.
        if ((i & (32 - 1)) == 0 && i > 0) {
            int folded = 0;
            for (int k = 0; k < width; ++k) folded |= any[k];
            if (folded) return true;
        }
        F px, py;
        __builtin_memcpy(&px, xs + i, sizeof px);
        __builtin_memcpy(&py, ys + i, sizeof py);
        const F cAB = abx * (py - A.y) - aby * (px - A.x);
        const F cBC = bcx * (py - B.y) - bcy * (px - B.x);
        const F cCA = cax * (py - C.y) - cay * (px - C.x);
        const F zero{};
        if constexpr (Bounded) {
            // A NaN lane stays NaN through both: its operands are all NaN.
            const F low0 = cAB < cBC ? cAB : cBC, high0 = cAB > cBC ? cAB : cBC;
            const F low = low0 < cCA ? low0 : cCA, high = high0 > cCA ? high0 : cCA;
            any |= (low > zero) | (high < zero);
        } else {
            any |= ((cAB > zero) & (cBC > zero) & (cCA > zero)) | ((cAB < zero) & (cBC < zero) & (cCA < zero));
        }
    }
    int folded = 0;
    for (int k = 0; k < width; ++k) folded |= any[k];
    return folded != 0;
}

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
// Eight points at a time where the processor has AVX2: the same operations
// lane by lane (no fused multiply-add), so the same answers.
typedef float WideFloats __attribute__((vector_size(32)));
typedef int WideInts __attribute__((vector_size(32)));
template <bool Bounded>
__attribute__((target("avx2"))) bool ScanWide(Vec2 A, Vec2 B, Vec2 C, const float* xs, const float* ys, int count) {
    const int wide = count / 8 * 8;
    return ScanLanes<WideFloats, WideInts, Bounded>(A, B, C, xs, ys, wide) ||
           (wide < count && ScanLanes<Floats, Ints, Bounded>(A, B, C, xs + wide, ys + wide, count - wide));
}
const bool kHasWideLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
const bool kHasWideLanes = false;
#endif
std::atomic<bool> wideLanes{kHasWideLanes};

template <bool Bounded>
inline bool AnyInside(Vec2 A, Vec2 B, Vec2 C, const float* xs, const float* ys, int count) {
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
    if (wideLanes.load(std::memory_order_relaxed)) return ScanWide<Bounded>(A, B, C, xs, ys, count);
#endif
    return ScanLanes<Floats, Ints, Bounded>(A, B, C, xs, ys, count);
}

inline bool Clockwise(Vec2 A, Vec2 B, Vec2 C) {
    const float cross = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
    return cross <= 0.0f;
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
        // Only the padding needs NaN: every point's lanes are written below.
        std::fill(xs() + n_, xs() + padded_, std::numeric_limits<float>::quiet_NaN());
        std::fill(ys() + n_, ys() + padded_, std::numeric_limits<float>::quiet_NaN());
        if (packed_)
            for (int i = 0; i < n_; ++i) slot_[i] = slot_[n_ + i] = i;
        int within = 1; // every coordinate within kBounded (NaN is not), no branch a point
        for (int i = 0; i < n_; ++i) {
            const Vec2 p = points[static_cast<size_t>(i)];
            xs()[i] = p.x;
            ys()[i] = p.y;
            within &= static_cast<int>(std::fabs(p.x) <= kBounded) & static_cast<int>(std::fabs(p.y) <= kBounded);
        }
        bounded_ = within != 0;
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
        return bounded_ ? ::AnyInside<true>(A, B, C, xs() + from, ys() + from, count)
                        : ::AnyInside<false>(A, B, C, xs() + from, ys() + from, count);
    }
    int LiveRounded() const { return (live_ + kLanes - 1) / kLanes * kLanes; }

private:
    float* xs() { return data_; }
    float* ys() { return data_ + padded_; }
    const float* xs() const { return data_; }
    const float* ys() const { return data_ + padded_; }

    static constexpr int kInline = 64;
    int n_, padded_, live_;
    bool packed_, bounded_ = true;
    float* data_;
    int* slot_; // point -> lane, then lane -> point
    float inlineData_[2 * kInline];
    int inlineSlot_[2 * kInline];
    std::vector<float> heapData_;
    std::vector<int> heapSlot_;
};

// The ring's points twice over, bucketed along x and along y, each copy
// stored bucket by bucket so that a range of buckets is one run of lanes.
// A query bounds where a point the float test calls inside can lie and scans
// the run of whichever axis holds fewer points there.
class RingSlabs {
public:
    bool Build(std::span<const Vec2> points) {
        n_ = static_cast<int>(points.size());
        float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
        for (const Vec2& p : points) {
            if (!(std::fabs(p.x) <= kBounded && std::fabs(p.y) <= kBounded)) return false;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        const float w = x1 - x0, h = y1 - y0;
        if (!(w > 0 && h > 0)) return false;
        w_ = w, h_ = h;
        pad_ = 1e-5 * std::max(w_, h_);
        // Two points a bucket; few enough that a hundredth of a bucket
        // covers the rounding of a bucket's edges.
        buckets_ = std::clamp(n_ / 2, 1, 32768);
        low_[0] = x0, low_[1] = y0;
        high_[0] = x1, high_[1] = y1;
        scale_[0] = static_cast<float>(buckets_) / w;
        scale_[1] = static_cast<float>(buckets_) / h;
        if (!(std::isfinite(scale_[0]) && std::isfinite(scale_[1]))) return false;
        const size_t lanes = static_cast<size_t>(n_ + kLanes);
        coords_.assign(4 * lanes, std::numeric_limits<float>::quiet_NaN());
        index_.assign(2 * static_cast<size_t>(buckets_ + 1) + 3 * static_cast<size_t>(n_), 0);
        int* bucketOf = index_.data() + 2 * (buckets_ + 1) + 2 * n_;
        for (int axis = 0; axis < 2; ++axis) {
            int* start = Starts(axis);
            for (int i = 0; i < n_; ++i) {
                const Vec2 p = points[static_cast<size_t>(i)];
                bucketOf[i] = Bucket(axis, axis == 0 ? p.x : p.y);
                ++start[bucketOf[i] + 1];
            }
            for (int b = 0; b < buckets_; ++b) start[b + 1] += start[b];
            float* xs = Xs(axis);
            float* ys = Ys(axis);
            int* at = At(axis);
            // Each bucket's start serves as its cursor, then moves back.
            for (int i = 0; i < n_; ++i) {
                const int k = start[bucketOf[i]]++;
                at[i] = k;
                xs[k] = points[static_cast<size_t>(i)].x;
                ys[k] = points[static_cast<size_t>(i)].y;
            }
            for (int b = buckets_; b > 0; --b) start[b] = start[b - 1];
            start[0] = 0;
        }
        return true;
    }

    void Remove(int p) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int axis = 0; axis < 2; ++axis) {
            const int k = At(axis)[p];
            Xs(axis)[k] = Ys(axis)[k] = nan;
        }
    }

    bool AnyInside(Vec2 A, Vec2 B, Vec2 C) const {
        // Each edge product of a ring point is off by at most e (its terms are
        // at most |dx| h + |dy| w), and the exact products add up to S, twice
        // the signed area. A point the float test calls inside so has every
        // exact product below its e (all negative) or above -e (all positive,
        // which needs S > -(the e's)). The first region is the triangle grown
        // to where its barycentric coordinates reach -e / |S|; both lie in a
        // strip along any edge, |product| <= |S| + the e's.
        const double abx = double(B.x) - A.x, aby = double(B.y) - A.y;
        const double bcx = double(C.x) - B.x, bcy = double(C.y) - B.y;
        const double cax = double(A.x) - C.x, cay = double(A.y) - C.y;
        const double S = abx * (double(C.y) - A.y) - aby * (double(C.x) - A.x);
        const double areaSlack = kRelativeError * (std::fabs(abx * cay) + std::fabs(aby * cax)) + kUnderflow;
        const double eAB = kRelativeError * (std::fabs(abx) * h_ + std::fabs(aby) * w_) + kUnderflow;
        const double eBC = kRelativeError * (std::fabs(bcx) * h_ + std::fabs(bcy) * w_) + kUnderflow;
        const double eCA = kRelativeError * (std::fabs(cax) * h_ + std::fabs(cay) * w_) + kUnderflow;
        const double slack = (eAB + eBC + eCA + areaSlack) * 1.0001;

        Run best{0, -1};
        const bool grown = -S > slack;
        double grownBy = 0;
        if (grown) {
            const double scale = 1.0001 / (-S - areaSlack);
            const double ta = eBC * scale, tb = eCA * scale, tc = eAB * scale;
            grownBy = ta + tb + tc;
            const double x[3] = {A.x - tb * abx + tc * cax, B.x + ta * abx - tc * bcx, C.x - ta * cax + tb * bcx};
            const double y[3] = {A.y - tb * aby + tc * cay, B.y + ta * aby - tc * bcy, C.y - ta * cay + tb * bcy};
            best = Fewest(std::min({x[0], x[1], x[2]}), std::max({x[0], x[1], x[2]}), std::min({y[0], y[1], y[2]}),
                          std::max({y[0], y[1], y[2]}));
        }
        if (!grown || grownBy > 0.25) {
            // The strip along the longest edge, through the ring's bounds.
            double ex = abx, ey = aby, sx = A.x, sy = A.y, len2 = abx * abx + aby * aby;
            if (bcx * bcx + bcy * bcy > len2) ex = bcx, ey = bcy, sx = B.x, sy = B.y, len2 = bcx * bcx + bcy * bcy;
            if (cax * cax + cay * cay > len2) ex = cax, ey = cay, sx = C.x, sy = C.y, len2 = cax * cax + cay * cay;
            // All three corners alike: every product is zero.
            if (!(len2 > 0)) return false;
            const double len = std::sqrt(len2);
            const double half = (std::fabs(S) + slack) / len * 1.0001;
            const double along = w_ + h_;
            const double reachX = (along * std::fabs(ex) + half * std::fabs(ey)) / len;
            const double reachY = (along * std::fabs(ey) + half * std::fabs(ex)) / len;
            const Run strip = Fewest(sx - reachX, sx + reachX, sy - reachY, sy + reachY);
            if (!grown || strip.to - strip.from < best.to - best.from) best = strip;
        }
        return best.to > best.from && ::AnyInside<true>(A, B, C, Xs(best.axis) + best.from, Ys(best.axis) + best.from,
                                                        (best.to - best.from + kLanes - 1) / kLanes * kLanes);
    }

private:
    struct Run {
        int from, to, axis = 0;
    };

    // The run of lanes holding every point in the box (widened by pad_ for
    // the rounding of its corners) along whichever axis has fewer.
    Run Fewest(double xl, double xh, double yl, double yh) const {
        const Run x = Span(0, xl, xh), y = Span(1, yl, yh);
        return x.to - x.from <= y.to - y.from ? x : y;
    }
    Run Span(int axis, double from, double to) const {
        if (to + pad_ < low_[axis] || from - pad_ > high_[axis]) return {0, 0, axis};
        const int* start = Starts(axis);
        return {start[Cell(axis, from - pad_, -0.01)], start[Cell(axis, to + pad_, 0.01) + 1], axis};
    }

    // The bucket of a coordinate, moved by a hundredth of a bucket so that
    // every point Bucket puts in a range of coordinates is in it. Clamped
    // first, so truncation floors.
    int Cell(int axis, double v, double nudge) const {
        return static_cast<int>(std::clamp((v - low_[axis]) * scale_[axis] + nudge, 0.0, buckets_ - 1.0));
    }
    // Monotone, so a range of coordinates maps to a range of buckets.
    int Bucket(int axis, float v) const {
        return static_cast<int>(std::clamp((v - low_[axis]) * scale_[axis], 0.0f, static_cast<float>(buckets_ - 1)));
    }

    int* Starts(int axis) { return index_.data() + axis * (buckets_ + 1); }
    const int* Starts(int axis) const { return index_.data() + axis * (buckets_ + 1); }
    int* At(int axis) { return index_.data() + 2 * (buckets_ + 1) + axis * n_; }
    float* Xs(int axis) { return coords_.data() + 2 * axis * (n_ + kLanes); }
    float* Ys(int axis) { return Xs(axis) + (n_ + kLanes); }
    const float* Xs(int axis) const { return coords_.data() + 2 * axis * (n_ + kLanes); }
    const float* Ys(int axis) const { return Xs(axis) + (n_ + kLanes); }

    int n_ = 0, buckets_ = 1;
    float low_[2] = {}, high_[2] = {}, scale_[2] = {1, 1};
    double w_ = 0, h_ = 0;      // the ring's extents: no two of its points are further apart along x or y
    double pad_ = 0;            // covers the rounding of a query's corners in double
    std::vector<float> coords_; // per axis: xs then ys, each padded with NaN
    std::vector<int> index_;    // per axis bucket starts, then per axis point -> lane, then scratch
};

class RingBoxes {
public:
    bool Build(std::span<const Vec2> points) {
        // Keep every float product finite; rings beyond this go to the whole scan.
        for (const Vec2& p : points)
            if (!(std::fabs(p.x) <= kBounded && std::fabs(p.y) <= kBounded)) return false;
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

bool Triangulate::TriangleIsClockwise(Vec2 A, Vec2 B, Vec2 C) { return Clockwise(A, B, C); }

bool Triangulate::UseWideLanes(bool on) {
    wideLanes.store(on && kHasWideLanes, std::memory_order_relaxed);
    return on && kHasWideLanes;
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

    // The next live point after each, so the walk never passes over clipped ones.
    int smallNext[64];
    std::vector<int> largeNext(n > 64 ? static_cast<size_t>(n) : 0);
    int* next = n > 64 ? largeNext.data() : smallNext;
    for (int i = 0; i < n; ++i) next[i] = i + 1 == n ? 0 : i + 1;
    RingSlabs slabs;
    const bool slabbed = n >= kSlabMinPoints && slabs.Build(vertices);
    RingBoxes boxes;
    const bool boxed = !slabbed && n >= kBoxedMinPoints && boxes.Build(vertices);
    Lanes lanes(slabbed ? std::span<const Vec2>() : vertices, !boxed);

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
        bool ear = Clockwise(A, B, C);
        if (ear) {
            if (slabbed) ear = !slabs.AnyInside(A, B, C);
            else if (boxed) ear = !boxes.AnyInside(EarProbe(A, B, C), lanes, n, A, B, C);
            else ear = !lanes.AnyInside(A, B, C, 0, lanes.LiveRounded());
        }
        if (ear) {
            triangles.push_back(u);
            triangles.push_back(v);
            triangles.push_back(w);
            if (remaining == 3) return;
            next[u] = w;
            if (slabbed) slabs.Remove(v);
            else {
                lanes.Remove(v);
                if (boxed) boxes.Remove(v);
            }
            --remaining;
            failures = 0;
        } else {
            u = v;
            if (++failures >= remaining) return;
        }
        // The window only moves forward.
        v = w;
        w = next[w];
    }
}
