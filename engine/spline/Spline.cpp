/*
 * Holds the control points of a cubic Bézier spline and samples the curve in world space.
 * SetPoints and SetClosed keep the tangents and the closing copy consistent and raise
 * pointsVersion. SamplesCurrent compares that version, the density and the transform chain with
 * what the samples were taken from, which lets RebuildSamples and GetWorldPositions skip work.
 * Changing the points or moving the object does not refresh the samples: they stay as they were
 * until RebuildSamples is called.
 */
#include "engine/spline/Spline.h"
#include <cstring>

namespace eng {

namespace {

bool IsZero(Vec3 v) { return v.SqrMagnitude() == 0.0f; }

// Projects p on the line and clamps to the ends. For p (5, 4, 0) and a segment from the origin to
// (2, 0, 0), t is 10 / 4 = 2.5, clamped to 1, and the distance is 5. A segment of no length
// measures to a.
float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    float t = len2 > 0.0f ? Vec3::Dot(p - a, ab) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (p - (a + ab * t)).Magnitude();
}

bool SamePosition(const SplinePoint& a, const SplinePoint& b) {
    // The limit is on the squared distance, so points up to a millionth of a unit apart count as
    // one.
    return (a.position - b.position).SqrMagnitude() <= 1e-12f;
}

} // namespace

SplinePoint Spline::Constrain(SplinePoint p) {
    switch (p.kind) {
    case SplinePointKind::Smooth:
        // The out tangent wins when both are set: out (1, 0, 0) with in (-5, 0, 0) makes in (-1,
        // 0, 0). The in tangent is used only when out is zero.
        if (!IsZero(p.outTangent)) p.inTangent = -p.outTangent;
        else p.outTangent = -p.inTangent;
        break;
    case SplinePointKind::SmoothFree:
        if (!IsZero(p.outTangent) && !IsZero(p.inTangent)) {
            // Already aligned points are left bit for bit, so reads and writes round-trip.
            const float lengths = p.outTangent.Magnitude() * p.inTangent.Magnitude();
            // The cross product's length is the product of both lengths times the sine of the
            // angle, so dividing out the lengths makes the tolerance independent of size. The
            // negative dot product rejects tangents pointing the same way.
            const bool aligned = Vec3::Dot(p.inTangent, p.outTangent) < 0.0f &&
                                 Vec3::Cross(p.inTangent, p.outTangent).Magnitude() <= 1e-6f * lengths;
            // Only the direction of the in tangent changes: out (3, 0, 0) with in (0, 2, 0) gives
            // in (-2, 0, 0).
            if (!aligned) p.inTangent = -p.outTangent.Normalized() * p.inTangent.Magnitude();
        }
        break;
    case SplinePointKind::Corner: break;
    }
    return p;
}

Vec3 Spline::Bezier(Vec3 b0, Vec3 b1, Vec3 b2, Vec3 b3, float t) {
    const float u = 1.0f - t;
    return b0 * (u * u * u) + b1 * (3.0f * u * u * t) + b2 * (3.0f * u * t * t) + b3 * (t * t * t);
}

// The span must not view this spline's own points, because they are cleared before it is read.
void Spline::SetPoints(std::span<const SplinePoint> localPoints, bool closedSpline) {
    ++pointsVersion;
    points.clear();
    points.reserve(localPoints.size() + 1);
    for (const SplinePoint& p : localPoints) points.push_back(Constrain(p));
    // Resetting the flag makes SetClosed see a change and add the closing copy to the new list,
    // even if the spline was closed before.
    closed = false;
    SetClosed(closedSpline);
}

void Spline::SetClosed(bool value) {
    if (value == closed) return;
    ++pointsVersion;
    closed = value;
    if (points.empty()) return;
    if (closed) {
        // A, B, C becomes A, B, C, A. If the last point already lies on A, it is overwritten
        // whole, tangents and width included, so both ends match exactly. A single point becomes
        // A, A.
        if (points.size() >= 2 && SamePosition(points.back(), points.front())) points.back() = points.front();
        else points.push_back(points.front());
    } else if (points.size() >= 2) {
        points.pop_back();
    }
}

void Spline::GetWorldPoints(std::vector<SplinePoint>& out) const {
    out.clear();
    out.reserve(points.size());
    const Transform& t = transform();
    for (SplinePoint p : points) {
        p.position = t.TransformPoint(p.position);
        p.inTangent = t.TransformVector(p.inTangent);
        p.outTangent = t.TransformVector(p.outTangent);
        out.push_back(p);
    }
}

std::vector<SplinePoint> Spline::GetWorldPoints() const {
    std::vector<SplinePoint> out;
    GetWorldPoints(out);
    return out;
}

// The output of GetWorldPoints can be passed back for a closed spline: its last point lies on the
// first, so SetClosed replaces it and the list does not grow.
void Spline::SetWorldPoints(std::span<const SplinePoint> worldPoints) {
    const Transform& t = transform();
    std::vector<SplinePoint> local;
    local.reserve(worldPoints.size());
    for (SplinePoint p : worldPoints) {
        p.position = t.InverseTransformPoint(p.position);
        p.inTangent = t.InverseTransformVector(p.inTangent);
        p.outTangent = t.InverseTransformVector(p.outTangent);
        local.push_back(p);
    }
    SetPoints(local, closed);
}

Vec3 Spline::EvaluateLocal(int segment, float t) const {
    if (points.empty()) return {};
    // A segment below 0 gives the first point and one past the end the last. A lone point has no
    // segments, so it is returned for any index. t itself is not clamped.
    if (segment < 0 || segment >= SegmentCount()) return segment < 0 ? points.front().position : points.back().position;
    const SplinePoint& a = points[static_cast<size_t>(segment)];
    const SplinePoint& b = points[static_cast<size_t>(segment) + 1];
    return Bezier(a.position, a.position + a.outTangent, b.position + b.inTangent, b.position, t);
}

// Fills now even when the answer is false, so that RebuildSamples can store it as the new record.
// Only values up the chain are compared, not which parents they came from, since equal values give
// equal samples.
bool Spline::SamplesCurrent(SampledFrom& now) const {
    now.steps = samplesPerSegment;
    now.pointsVersion = pointsVersion;
    now.depth = 0;
    for (const Transform* t = &transform(); t; t = t->Parent()) {
        if (now.depth == SampledFrom::kMaxDepth) {
            // A seventh level ends here. The stored depth of -1 then matches no later chain,
            // because a chain that fits has a depth of at least 1.
            now.depth = -1;
            return false;
        }
        now.chain[now.depth++] = {t->localPosition, t->localRotation, t->localScale};
    }
    const SampledFrom& was = sampledFrom;
    return was.depth == now.depth && was.steps == now.steps && was.pointsVersion == now.pointsVersion &&
           std::memcmp(was.chain, now.chain, sizeof(SampledFrom::Local) * static_cast<size_t>(now.depth)) == 0;
}

namespace {

// The local values up a transform chain, applied one level at a time as
// Transform::TransformPoint and TransformVector do (the same operations in the
// same order, so the same floats), without walking the chain for every point.
struct ChainMap {
    static constexpr int kMaxDepth = 16; // deeper chains go through the transforms
    struct Level {
        Vec3 position;
        Quaternion rotation;
        Vec3 scale;
    };
    Level levels[kMaxDepth];
    int depth = 0;
    const Transform* transform = nullptr; // set when the chain is too deep

    // levels[0] is the object itself and the last level is the root, so Point and Vector apply
    // them from the inside out.
    explicit ChainMap(const Transform& tr) {
        for (const Transform* t = &tr; t; t = t->Parent()) {
            if (depth == kMaxDepth) {
                transform = &tr;
                return;
            }
            levels[depth++] = {t->localPosition, t->localRotation, t->localScale};
        }
    }
    Vec3 Point(Vec3 p) const {
        if (transform) return transform->TransformPoint(p);
        for (int i = 0; i < depth; ++i) p = levels[i].rotation * Vec3::Scale(p, levels[i].scale) + levels[i].position;
        return p;
    }
    Vec3 Vector(Vec3 v) const {
        if (transform) return transform->TransformVector(v);
        for (int i = 0; i < depth; ++i) v = levels[i].rotation * Vec3::Scale(v, levels[i].scale);
        return v;
    }
};

// x, y, z (and an unused fourth) at once: each lane sees the same float
// operations in the same order as the scalar sum would.
typedef float Lanes __attribute__((vector_size(16)));

Lanes ToLanes(Vec3 v) { return Lanes{v.x, v.y, v.z, 0.0f}; }

// Bezier's weights at t = k / steps, as Spline::Bezier works them out, each in every lane.
struct BezierWeights {
    Lanes w0, w1, w2, w3;
    static BezierWeights At(int k, int steps) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        const float u = 1.0f - t;
        // For k = 1 of 2 steps, t is 0.5 and the weights are 0.125, 0.375, 0.375 and 0.125.
        const float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
        return {Lanes{w0, w0, w0, w0}, Lanes{w1, w1, w1, w1}, Lanes{w2, w2, w2, w2}, Lanes{w3, w3, w3, w3}};
    }
};

} // namespace

void Spline::RebuildSamples() {
    SampledFrom now;
    if (SamplesCurrent(now)) return;
    sampledFrom = now;
    samples.clear();
    if (points.empty()) return;
    const int steps = samplesPerSegment > 0 ? samplesPerSegment : 1;
    const int segments = SegmentCount();
    // Segments share their end points, hence the single extra sample: 3 segments of 20 steps give
    // 61, with control point i at index 20 * i. A lone point gives one sample.
    samples.resize(static_cast<size_t>(segments) * static_cast<size_t>(steps) + 1);
    Vec3* out = samples.data();
    const ChainMap map(transform());
    // The weights are the same for every segment: worked out once when few.
    constexpr int kTable = 64;
    BezierWeights table[kTable];
    const bool tabled = steps <= kTable;
    if (tabled)
        for (int k = 1; k < steps; ++k) table[k] = BezierWeights::At(k, steps);
    // The Bézier form survives an affine map, so the control polygon is mapped
    // once per segment; t = 0 copies the mapped point itself so that a sample
    // equals the world control point bit for bit.
    Vec3 start = map.Point(points[0].position);
    for (int s = 0; s < segments; ++s) {
        const SplinePoint& a = points[static_cast<size_t>(s)];
        const SplinePoint& b = points[static_cast<size_t>(s) + 1];
        const Vec3 b0 = start;
        const Vec3 b3 = map.Point(b.position);
        const Vec3 b1 = b0 + map.Vector(a.outTangent);
        const Vec3 b2 = b3 + map.Vector(b.inTangent);
        *out++ = b0;
        const Lanes l0 = ToLanes(b0), l1 = ToLanes(b1), l2 = ToLanes(b2), l3 = ToLanes(b3);
        // Starts at 1 because b0 was already written for t = 0; table[0] is never filled or read.
        for (int k = 1; k < steps; ++k) {
            const BezierWeights w = tabled ? table[k] : BezierWeights::At(k, steps);
            // Bezier's sum, term by term in its order.
            const Lanes p = l0 * w.w0 + l1 * w.w1 + l2 * w.w2 + l3 * w.w3;
            *out++ = {p[0], p[1], p[2]};
        }
        // Reusing the mapped end saves mapping it twice and makes neighbouring segments meet
        // exactly. After the last segment it fills the final slot.
        start = b3;
    }
    *out = start;
}

void Spline::GetWorldPositions(std::vector<Vec3>& out) const {
    out.clear();
    out.reserve(points.size());
    SampledFrom now;
    if (SamplesCurrent(now)) {
        // Each control point is a sample, bit for bit.
        const size_t steps = static_cast<size_t>(samplesPerSegment > 0 ? samplesPerSegment : 1);
        for (size_t i = 0; i < points.size(); ++i) out.push_back(samples[i * steps]);
        return;
    }
    // Stale samples are left alone here. ChainMap does the same float operations as
    // RebuildSamples, so both paths give the same positions.
    const ChainMap map(transform());
    for (const SplinePoint& p : points) out.push_back(map.Point(p.position));
}

float Spline::MaxChordError(int steps, int probes) const {
    if (steps < 1) steps = 1;
    if (probes < 1) probes = 1;
    const Transform& tr = transform();
    float worst = 0.0f;
    for (int s = 0; s < SegmentCount(); ++s) {
        const SplinePoint& a = points[static_cast<size_t>(s)];
        const SplinePoint& b = points[static_cast<size_t>(s) + 1];
        const Vec3 b0 = tr.TransformPoint(a.position);
        const Vec3 b3 = tr.TransformPoint(b.position);
        const Vec3 b1 = b0 + tr.TransformVector(a.outTangent);
        const Vec3 b2 = b3 + tr.TransformVector(b.inTangent);
        for (int k = 0; k < steps; ++k) {
            const float t0 = static_cast<float>(k) / static_cast<float>(steps);
            const float t1 = static_cast<float>(k + 1) / static_cast<float>(steps);
            const Vec3 c0 = Bezier(b0, b1, b2, b3, t0);
            const Vec3 c1 = Bezier(b0, b1, b2, b3, t1);
            // Both ends of a chord lie on the curve, so only points between them are probed; with
            // probes at 1 nothing is measured and the result is 0.
            for (int j = 1; j < probes; ++j) {
                const float t = t0 + (t1 - t0) * static_cast<float>(j) / static_cast<float>(probes);
                // Measuring to the chord, not to its point at the same t, keeps uneven speed along
                // the curve from counting as error.
                const float d = DistanceToSegment(Bezier(b0, b1, b2, b3, t), c0, c1);
                if (d > worst) worst = d;
            }
        }
    }
    return worst;
}

} // namespace eng
