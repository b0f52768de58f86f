#pragma once
#include "engine/core/Quaternion.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/spline/SplinePoint.h"
#include <cstdint>
#include <span>
#include <vector>

namespace eng {

// An editor-style spline: cubic Bézier segments between control points, open or
// closed. A closed spline's point array ends with a whole copy of its first
// point (n entries, n - 1 distinct points), so segment i always runs from point
// i to point i + 1. Samples are world positions taken when asked for
// (RebuildSamples, and once on Awake); every control point is a sample exactly.
class Spline : public Component {
public:
    // Keeps the chord error of level-sized curves under half a pixel at the
    // closest camera (see the spline density test and bench_outline).
    static constexpr int kDefaultSamplesPerSegment = 20;

    int samplesPerSegment = kDefaultSamplesPerSegment;

    // Control points in the object's local space. Each point's tangents are
    // brought in line with its kind. When closed, a closing copy of the first
    // point is appended, or replaces a last point that already sits on the first.
    void SetPoints(std::span<const SplinePoint> localPoints, bool closed);
    const std::vector<SplinePoint>& Points() const { return points; }
    size_t PointCount() const { return points.size(); }
    int SegmentCount() const { return points.size() > 1 ? static_cast<int>(points.size()) - 1 : 0; }

    bool IsClosed() const { return closed; }
    // Adds or removes the closing copy.
    void SetClosed(bool value);

    // Control points in world space (positions through the object's transform,
    // tangents through its rotation and scale).
    void GetWorldPoints(std::vector<SplinePoint>& out) const;
    std::vector<SplinePoint> GetWorldPoints() const;
    // Only the positions of those (the same values), read off the samples
    // while they are current.
    void GetWorldPositions(std::vector<Vec3>& out) const;
    // Replaces the control points with world-space ones; stays open or closed.
    void SetWorldPoints(std::span<const SplinePoint> worldPoints);

    // Takes the samples again from the current points and transform: each
    // segment from t = 0 in samplesPerSegment even steps of t, then the last point.
    // Samples already taken from the same points, density and transform chain
    // (every local value bit for bit) are kept as they are.
    void RebuildSamples();
    const std::vector<Vec3>& Samples() const { return samples; }

    // Largest distance, in world units, between the curve and the polyline that
    // `steps` samples per segment would give (the curve probed `probes` times
    // between two samples). For choosing a density, not for frames.
    float MaxChordError(int steps, int probes = 32) const;

    // Point at t (0..1) on a segment, in local space.
    Vec3 EvaluateLocal(int segment, float t) const;

    // Smooth mirrors the tangents, SmoothFree aligns them keeping each length,
    // Corner leaves them alone.
    static SplinePoint Constrain(SplinePoint p);
    // Cubic Bézier through b0..b3 at t.
    static Vec3 Bezier(Vec3 b0, Vec3 b1, Vec3 b2, Vec3 b3, float t);

    void Awake() override { RebuildSamples(); }

private:
    // What the samples were taken from: they are a function of the points,
    // the density and the local values up the transform chain alone.
    struct SampledFrom {
        static constexpr int kMaxDepth = 6; // deeper chains always sample again
        struct Local {
            Vec3 position;
            Quaternion rotation;
            Vec3 scale;
        };
        Local chain[kMaxDepth];
        int depth = -1; // -1: nothing kept
        int steps = 0;
        uint64_t pointsVersion = 0;
    };
    bool SamplesCurrent(SampledFrom& now) const;

    std::vector<SplinePoint> points;
    std::vector<Vec3> samples;
    bool closed = false;
    uint64_t pointsVersion = 0;
    SampledFrom sampledFrom;
};

} // namespace eng
