/*
 * Computes where interface rectangles lie by walking up the parents to a canvas and applying one
 * placement step per object on the way back down. Resolve does the walk and Place the step; the
 * size, corner and hit queries are built on their result. Nothing is cached, so each query sees
 * current field values and costs more the deeper the object is nested. Screen points go the other
 * way, through ToLocal.
 */
#include "engine/ui/RectTransform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UILookup.h"
#include <algorithm>
#include <cmath>

namespace eng {

namespace {

Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
Vec2 AnchorPoint(const Rect& r, Vec2 anchor) { return r.Min() + Scale(r.Size(), anchor); }

template <class T>
T* Find(const GameObject& go) {
    return UILookup::FindExact<T>(go);
}

} // namespace

Vec2 RectTransform::OffsetMin() const { return anchoredPosition - Scale(sizeDelta, pivot); }

Vec2 RectTransform::OffsetMax() const { return anchoredPosition + Scale(sizeDelta, Vec2::One() - pivot); }

// Moves the lower-left corner and leaves the upper-right one alone. With pivot 0.5, position 0 and
// sizeDelta 100, setting the minimum to -30 gives delta 20, sizeDelta 80 and position 10, so the
// maximum stays 50.
void RectTransform::SetOffsetMin(Vec2 value) {
    const Vec2 delta = value - OffsetMin();
    sizeDelta -= delta;
    anchoredPosition += Scale(delta, Vec2::One() - pivot);
}

void RectTransform::SetOffsetMax(Vec2 value) {
    const Vec2 delta = value - OffsetMax();
    sizeDelta += delta;
    anchoredPosition += Scale(delta, pivot);
}

void RectTransform::Stretch(Vec2 insetMin, Vec2 insetMax) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    SetOffsetMin(insetMin);
    // Negated because an inset points inwards: insets of 10 and 20 give sizeDelta -30, so a parent
    // 200 wide leaves 170.
    SetOffsetMax(-insetMax);
}

// The position comes from the anchors, pivot and anchoredPosition; the transform gives only
// rotation and scale. In a parent spanning (-400,-300) to (400,300), anchors and pivot at (1,1),
// sizeDelta (100,50) and anchoredPosition (-10,-10) put the pivot at (390,290) and the rect at
// (-100,-50), size 100x50. A null rt fills the parent's rectangle with a central pivot.
RectPlacement RectTransform::Place(const RectPlacement& parent, const RectTransform* rt, const Transform& transform) {
    const Vec2 aMin = rt ? AnchorPoint(parent.rect, rt->anchorMin) : parent.rect.Min();
    const Vec2 aMax = rt ? AnchorPoint(parent.rect, rt->anchorMax) : parent.rect.Max();
    const Vec2 span = aMax - aMin;
    const Vec2 pv = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    const Vec2 size = rt ? span + rt->sizeDelta : span;
    const Vec2 local = aMin + Scale(span, pv) + (rt ? rt->anchoredPosition : Vec2{});
    RectPlacement out;
    out.rect = {-pv.x * size.x, -pv.y * size.y, size.x, size.y};
    const Quaternion& q = transform.localRotation;
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) {
        // No rotation (the usual case): scale the parent's axes and move its origin.
        const Vec3 s = transform.localScale;
        const float* p = parent.toScreen.m;
        float* m = out.toScreen.m;
        for (int r = 0; r < 4; ++r) {
            m[r] = p[r] * s.x;
            m[4 + r] = p[4 + r] * s.y;
            m[8 + r] = p[8 + r] * s.z;
            // Elements 12 to 15 are the translation column; local z is 0, so the parent's third
            // column adds nothing.
            m[12 + r] = p[r] * local.x + p[4 + r] * local.y + p[12 + r];
        }
        return out;
    }
    out.toScreen = parent.toScreen * Matrix4::TRS(Vec3{local, 0.0f}, q, transform.localScale);
    return out;
}

bool RectTransform::Resolve(const GameObject& object, RectPlacement& out) {
    // A canvas ends the walk, so its ancestors have no influence on the result.
    if (const Canvas* canvas = Find<Canvas>(object)) {
        out = canvas->RootPlacement();
        return true;
    }
    RectPlacement parent;
    const bool underCanvas = object.Parent() && Resolve(*object.Parent(), parent);
    // Runs even when no canvas was found: out is then based on a default parent placement, and
    // only the return value tells.
    out = Place(parent, Find<RectTransform>(object), object.transform);
    return underCanvas;
}

// Inverts just the x/y part of the matrix. With scale 2 and translation (100,50), screen point
// (110,70) becomes (5,10). A determinant near zero, as with a zero scale, returns false and leaves
// local untouched.
bool RectTransform::ToLocal(const Matrix4& m, Vec2 screen, Vec2& local) {
    const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(1, 0), d = m.At(1, 1);
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    const float x = screen.x - m.At(0, 3), y = screen.y - m.At(1, 3);
    local = {(d * x - b * y) / det, (a * y - c * x) / det};
    return true;
}

Rect RectTransform::GetRect() const {
    RectPlacement p;
    Resolve(gameObject(), p);
    return p.rect;
}

Canvas* RectTransform::GetCanvas() const {
    for (const GameObject* go = &gameObject(); go; go = go->Parent())
        if (Canvas* c = Find<Canvas>(*go)) return c;
    return nullptr;
}

bool RectTransform::GetPlacement(RectPlacement& out) const { return Resolve(gameObject(), out); }

std::array<Vec2, 4> RectTransform::GetScreenCorners() const {
    RectPlacement p;
    Resolve(gameObject(), p);
    const Rect& r = p.rect;
    const Vec2 local[4] = {r.Min(), {r.XMin(), r.YMax()}, r.Max(), {r.XMax(), r.YMin()}};
    std::array<Vec2, 4> out;
    for (size_t i = 0; i < 4; ++i) out[i] = p.toScreen.MultiplyPoint(Vec3{local[i], 0.0f}).XY();
    return out;
}

// Gives the axis-aligned box around the four corners, so for a rotated rectangle it also covers
// points outside it; ContainsScreenPoint tests in local space instead.
Rect RectTransform::GetScreenRect() const {
    const std::array<Vec2, 4> c = GetScreenCorners();
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& v : c) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    return Rect::FromMinMax(lo, hi);
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const {
    RectPlacement p;
    return Resolve(gameObject(), p) && ToLocal(p.toScreen, screen, local);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    RectPlacement p;
    Vec2 local;
    if (!Resolve(gameObject(), p) || !ToLocal(p.toScreen, screen, local)) return false;
    const Rect& r = p.rect;
    return local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax();
}

} // namespace eng
