/*
 * Runs several strokes as one outline. Initialize creates a stroke per curve and gathers their
 * total length, common box and outer ends. Draw then feeds distance to the stroke at the current
 * index and moves on once that stroke completes, while ResetState goes back to the first. Strokes
 * are held by references that are tested before use, so one that no longer resolves is skipped.
 */
#include "outline/MasterOutline.h"
#include "engine/core/Log.h"
#include <algorithm>

using eng::Vec2;

namespace {

// Points closer than about 1e-5 give a zero direction, which avoids dividing by a vanishing
// length.
Vec2 UnitOrZero(Vec2 from, Vec2 to) {
    const Vec2 d = to - from;
    const float len = d.Magnitude();
    return len > 1e-5f ? d / len : Vec2{};
}

} // namespace

void MasterOutline::Initialize(std::span<const SplineCurve> curves) {
    totalLength = 0.0f;
    // The box starts inside out at the largest finite floats, so the first stroke replaces both
    // corners.
    Vec2 lo{3.4028235e38f, 3.4028235e38f};
    Vec2 hi{-3.4028235e38f, -3.4028235e38f};
    subOutlines.reserve(curves.size());
    for (const SplineCurve& curve : curves) {
        eng::GameObject* stroke = subOutlineTemplate.Instantiate(&gameObject());
        SubOutline* sub = stroke ? stroke->GetComponent<SubOutline>() : nullptr;
        if (!sub) {
            eng::Log::Error("MasterOutline: the stroke template has no SubOutline (" + gameObject().name + ")");
            // A failed curve is left out and the rest go on, so stroke indices can differ from
            // curve indices.
            continue;
        }
        // Points and loop flag must be in place before the stroke's Initialize, which measures the
        // points, builds the line and places the dots from them. Its length, centre and size are
        // read only afterwards.
        sub->points = curve.points;
        sub->loop = curve.closed;
        sub->Initialize();
        subOutlines.emplace_back(sub);
        totalLength += sub->TotalLength();
        const Vec2 half = sub->Size() / 2.0f;
        const Vec2 a = sub->Center() - half, b = sub->Center() + half;
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
    }
    center = {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f};
    size = hi - lo;
    currentSubOutlineIndex = 0;

    // With no strokes the box is still inside out, so it is zeroed, and the outline counts as
    // completed because nothing can be drawn.
    if (subOutlines.empty()) {
        eng::Log::Warning("MasterOutline: no strokes to draw on " + gameObject().name);
        center = size = {};
        isCompleted = true;
        return;
    }
    const std::vector<Vec2>& first = subOutlines.front()->points;
    const std::vector<Vec2>& last = subOutlines.back()->points;
    // A curve of no points (a spline without control points) has no ends.
    startPosition = first.empty() ? Vec2{} : first.front();
    endPosition = last.empty() ? Vec2{} : last.back();
    startDirection = first.size() >= 2 ? UnitOrZero(first[0], first[1]) : Vec2{};
    endDirection = last.size() >= 2 ? UnitOrZero(last[last.size() - 2], last.back()) : Vec2{};
}

void MasterOutline::SetLineMaterial(const std::shared_ptr<eng::Material>& material) {
    for (const auto& s : subOutlines)
        if (SubOutline* sub = s.Get()) sub->SetLineMaterial(material);
}

void MasterOutline::ResetState() {
    isCompleted = false;
    currentSubOutlineIndex = 0;
    for (const auto& s : subOutlines)
        if (SubOutline* sub = s.Get()) sub->ResetState();
}

void MasterOutline::ForceCompleted() {
    isCompleted = true;
    for (const auto& s : subOutlines)
        if (SubOutline* sub = s.Get()) sub->ForceCompleted();
}

void MasterOutline::Draw(float distance) {
    if (isCompleted) return;
    const int count = static_cast<int>(subOutlines.size());
    // Reached after ResetState on an outline without strokes: the flag was cleared, but index 0
    // already equals the count.
    if (currentSubOutlineIndex >= count) {
        isCompleted = true;
        return;
    }
    SubOutline* sub = subOutlines[static_cast<size_t>(currentSubOutlineIndex)].Get();
    if (sub) sub->Draw(distance);
    // A stroke that has gone counts as finished, otherwise the outline would stall on it.
    if (!sub || sub->IsCompleted()) {
        ++currentSubOutlineIndex;
        if (currentSubOutlineIndex >= count) isCompleted = true;
    }
}

float MasterOutline::GetDrawLength() const {
    float length = 0.0f;
    const size_t current = static_cast<size_t>(currentSubOutlineIndex);
    for (size_t i = 0; i < subOutlines.size(); ++i) {
        const SubOutline* sub = subOutlines[i].Get();
        if (!sub) continue;
        // Finished strokes count with their full length, not their drawn distance, which may
        // overshoot. With strokes of 5, 3 and 4, index 1 and 2 drawn on the current one, the
        // result is 5 + 2 = 7.
        if (i < current) length += sub->TotalLength();
        else if (i == current) length += sub->GetDrawLength();
    }
    return length;
}

void MasterOutline::SetDotsVisible(bool flag) {
    for (const auto& s : subOutlines)
        if (SubOutline* sub = s.Get()) sub->SetDotsVisible(flag);
}

Vec2 MasterOutline::GetCurrentPosition() const {
    // The flag is tested first because ForceCompleted can leave the index on an earlier stroke.
    if (isCompleted || static_cast<size_t>(currentSubOutlineIndex) >= subOutlines.size()) return endPosition;
    const SubOutline* sub = subOutlines[static_cast<size_t>(currentSubOutlineIndex)].Get();
    return sub ? sub->GetCurrentDrawPosition() : endPosition;
}
