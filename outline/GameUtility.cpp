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
    if (!includeLast && n > 0) --n;
    std::vector<Vec2> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(s[i].XY());
    return out;
}

SplineCurve GameUtility::ToCurve(const eng::Spline& spline, bool useAsPolygon) {
    SplineCurve curve;
    if (useAsPolygon) {
        curve.points = GetSampleVector2Positions(spline, !spline.IsClosed());
        curve.closed = true;
    } else {
        curve.points = GetSampleVector2Positions(spline, false);
        curve.closed = false;
    }
    return curve;
}

std::vector<SplineCurve> GameUtility::ToMultiCurves(const eng::Spline& spline, bool inverse) {
    std::vector<eng::SplinePoint> controls = spline.GetWorldPoints();
    std::vector<Vec3> samples = spline.Samples();
    if (inverse) {
        std::reverse(controls.begin(), controls.end());
        std::reverse(samples.begin(), samples.end());
    }

    std::vector<SplineCurve> curves;
    std::vector<Vec2> current;
    if (!samples.empty()) current.push_back(samples[0].XY());
    if (controls.size() < 2) {
        // Nothing to cut against: the whole spline is one stroke.
        curves.push_back(SplineCurve{std::move(current), false});
        return curves;
    }

    size_t target = 1;
    bool matching = true;
    const size_t lastControl = controls.size() - 1;
    for (size_t j = 1; j < samples.size(); ++j) {
        const Vec2 p = samples[j].XY();
        current.push_back(p);
        if (!matching || !((p - controls[target].position.XY()).SqrMagnitude() < kOnPointSqrTolerance)) continue;

        const bool corner = controls[target].kind == eng::SplinePointKind::Corner;
        if (corner) curves.push_back(SplineCurve{current, false});
        if (target != lastControl) {
            if (corner) current.assign(1, p);
            ++target;
            continue;
        }
        // On the last control point: a smooth end closes the only open piece;
        // a corner end has already been emitted and keeps matching the same point.
        if (!corner) {
            curves.push_back(SplineCurve{current, false});
            matching = false;
        }
    }
    if (curves.empty()) curves.push_back(SplineCurve{std::move(current), false});
    return curves;
}

void GameUtility::SetLocalPositionX(eng::Transform& t, float value) { t.localPosition.x = value; }
void GameUtility::SetLocalPositionY(eng::Transform& t, float value) { t.localPosition.y = value; }
void GameUtility::SetLocalPositionZ(eng::Transform& t, float value) { t.localPosition.z = value; }

void GameUtility::SetPositionX(eng::Transform& t, float value) {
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
        if (NameMatches(child->name, name, contain)) out.push_back(&child->transform);
        if (recursive) Collect(*child, name, contain, recursive, out);
    }
}

eng::Transform* FirstNamed(const eng::GameObject& parent, std::string_view name) {
    for (size_t i = 0; i < parent.ChildCount(); ++i) {
        eng::GameObject* child = parent.GetChild(i);
        if (child->name == name) return &child->transform;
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
