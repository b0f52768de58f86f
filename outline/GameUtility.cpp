/*
 * Turns a spline's samples into 2D curves, whole or cut at corner controls, and adds small helpers
 * that set, swap and search transforms. The curve functions copy points out of the samples and
 * drop z. The searches walk the children of the given transform's owner depth first and leave the
 * owner itself out. They return pointers to transforms held in the objects themselves, so a result
 * is usable only while its object exists.
 */
#include "outline/GameUtility.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/spline/Spline.h"
#include <algorithm>

using eng::Vec2;
using eng::Vec3;

std::vector<Vec3> GameUtility::GetSampleVector3Positions(const eng::Spline& spline) {
    const std::vector<Vec3>& s = spline.Samples();
    return {s.begin(), s.end()};
}

std::vector<Vec2> GameUtility::GetSampleVector2Positions(const eng::Spline& spline, bool includeLast) {
    const std::vector<Vec3>& s = spline.Samples();
    size_t n = s.size();
    // The guard keeps an empty spline from wrapping n round to a huge count.
    if (!includeLast && n > 0) --n;
    std::vector<Vec2> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(s[i].XY());
    return out;
}

SplineCurve GameUtility::ToCurve(const eng::Spline& spline, bool useAsPolygon) {
    SplineCurve curve;
    if (useAsPolygon) {
        // Only a closed spline gives up its last sample here; the curve is marked closed either
        // way.
        curve.points = GetSampleVector2Positions(spline, !spline.IsClosed());
        curve.closed = true;
    } else {
        curve.points = GetSampleVector2Positions(spline, false);
        curve.closed = false;
    }
    return curve;
}

// Walks the samples once, looking for one control point at a time in order, and cuts where a
// corner is reached. With five samples, controls on samples 0, 2 and 4 and only the middle one a
// corner, the runs are 0 to 2 and 2 to 4: two curves that share the corner sample. Points and
// world positions must match one to one, since both are indexed alike.
std::vector<SplineCurve> GameUtility::ToMultiCurves(const eng::Spline& spline, bool inverse) {
    const std::vector<eng::SplinePoint>& points = spline.Points();
    std::vector<Vec3> controls;
    spline.GetWorldPositions(controls);
    const std::vector<Vec3>& samples = spline.Samples();
    const size_t n = samples.size(), last = controls.size() > 0 ? controls.size() - 1 : 0;
    // Read in drawing order: backwards when inverse.
    auto sample = [&](size_t j) { return samples[inverse ? n - 1 - j : j].XY(); };
    auto control = [&](size_t i) { return controls[inverse ? last - i : i].XY(); };
    auto kind = [&](size_t i) { return points[inverse ? last - i : i].kind; };

    // Each curve is a run of samples: found first, then copied out once.
    struct Run {
        size_t first, last;
    };
    std::vector<Run> runs;
    size_t start = 0;
    if (controls.size() >= 2) {
        // Control 0 is taken to be where the samples start, so the search begins with the next
        // one.
        size_t target = 1;
        bool matching = true;
        for (size_t j = 1; j < n && matching; ++j) {
            // Written as a negated less-than so that a NaN distance counts as no match.
            if (!((sample(j) - control(target)).SqrMagnitude() < kOnPointSqrTolerance)) continue;
            const bool corner = kind(target) == eng::SplinePointKind::Corner;
            if (corner) runs.push_back({start, j});
            if (target != last) {
                if (corner) start = j;
                ++target;
                continue;
            }
            // On the last control point: a smooth end closes the only open piece;
            // a corner end has already been emitted and keeps matching the same point.
            if (!corner) {
                runs.push_back({start, j});
                matching = false;
            }
        }
    }
    // Nothing cut (or nothing to cut against): the whole spline is one stroke.
    if (runs.empty()) runs.push_back({0, n > 0 ? n - 1 : 0});

    std::vector<SplineCurve> curves(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        std::vector<Vec2>& out = curves[r].points;
        // A spline without samples still returns one curve, left empty.
        if (n == 0) continue;
        out.reserve(runs[r].last - runs[r].first + 1);
        for (size_t j = runs[r].first; j <= runs[r].last; ++j) out.push_back(sample(j));
    }
    return curves;
}

void GameUtility::SetLocalPositionX(eng::Transform& t, float value) { t.localPosition.x = value; }
void GameUtility::SetLocalPositionY(eng::Transform& t, float value) { t.localPosition.y = value; }
void GameUtility::SetLocalPositionZ(eng::Transform& t, float value) { t.localPosition.z = value; }

void GameUtility::SetPositionX(eng::Transform& t, float value) {
    // Goes through the whole position so that y and z are written back as read.
    Vec3 p = t.GetPosition();
    p.x = value;
    t.SetPosition(p);
}

void GameUtility::SetPositionY(eng::Transform& t, float value) {
    Vec3 p = t.GetPosition();
    p.y = value;
    t.SetPosition(p);
}

void GameUtility::SetPositionZ(eng::Transform& t, float value) {
    Vec3 p = t.GetPosition();
    p.z = value;
    t.SetPosition(p);
}

void GameUtility::SetLocalPositionAndRotation(eng::Transform& t, Vec3 position, eng::Quaternion rotation) {
    t.localPosition = position;
    t.localRotation = rotation;
}

void GameUtility::SwapPosition(eng::Transform& t1, eng::Transform& t2) {
    // Both are read before either is written; otherwise t2 would get back its own position.
    const Vec3 a = t1.GetPosition();
    const Vec3 b = t2.GetPosition();
    t1.SetPosition(b);
    t2.SetPosition(a);
}

void GameUtility::SwapRotation(eng::Transform& t1, eng::Transform& t2) {
    const eng::Quaternion a = t1.GetRotation();
    const eng::Quaternion b = t2.GetRotation();
    t1.SetRotation(b);
    t2.SetRotation(a);
}

void GameUtility::NormalizeWithLength(Vec3& v, float& length) {
    length = v.Magnitude();
    // A zero vector stays as it is, with length 0; (3,4,0) becomes about (0.6,0.8,0) with length
    // 5.
    if (length > 0.0f) v *= 1.0f / length;
}

namespace {

bool NameMatches(const std::string& candidate, std::string_view name, bool contain) {
    return candidate == name || (contain && candidate.find(name) != std::string::npos);
}

void Collect(const eng::GameObject& parent, std::string_view name, bool contain, bool recursive,
             std::vector<eng::Transform*>& out) {
    for (size_t i = 0; i < parent.ChildCount(); ++i) {
        eng::GameObject* child = parent.GetChild(i);
        // A match is still searched below when recursive, and it comes before its own descendants
        // in the result.
        if (NameMatches(child->name, name, contain)) out.push_back(&child->transform);
        if (recursive) Collect(*child, name, contain, recursive, out);
    }
}

eng::Transform* FirstNamed(const eng::GameObject& parent, std::string_view name) {
    for (size_t i = 0; i < parent.ChildCount(); ++i) {
        eng::GameObject* child = parent.GetChild(i);
        if (child->name == name) return &child->transform;
        // The subtree of this child is finished before the next sibling, so a deep match here wins
        // over a later direct child.
        if (eng::Transform* t = FirstNamed(*child, name)) return t;
    }
    return nullptr;
}

} // namespace

std::vector<eng::Transform*> GameUtility::Find(const eng::Transform& t, std::string_view name, bool contain,
                                               bool recursive) {
    std::vector<eng::Transform*> out;
    Collect(t.Owner(), name, contain, recursive, out);
    return out;
}

eng::Transform* GameUtility::FindRecursive(const eng::Transform& t, std::string_view name) {
    return FirstNamed(t.Owner(), name);
}
