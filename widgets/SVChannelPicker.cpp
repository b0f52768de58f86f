/*
 * Lets a handle be dragged over a square to choose saturation and value, and shades the square's
 * image to match the hue. Touches and SetNormalizedValue both store the position and place the
 * handle before calling OnValueChanged. UpdateColor changes one corner colour, which ModifyMesh
 * blends over the vertices. Initalize supplies the half size and the image these steps use.
 */
#include "widgets/SVChannelPicker.h"
#include "engine/core/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Color32.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using eng::Color;
using eng::Vec2;
using eng::Mathf::Clamp;
using eng::Mathf::Clamp01;

namespace {

float Lerp(float a, float b, float s) { return a + (b - a) * s; }

Color Lerp(Color a, Color b, float s) {
    return {Lerp(a.r, b.r, s), Lerp(a.g, b.g, s), Lerp(a.b, b.b, s), Lerp(a.a, b.a, s)};
}

// Clamped to -half..half, then as a fraction of the span (0 for no span).
float Normalize(float& coordinate, float half) {
    // The clamped value is written back to the caller's variable. With half = 50, a coordinate of
    // 80 becomes 50 and returns 1, while -25 returns 25 / 100 = 0.25.
    coordinate = Clamp(coordinate, -half, half);
    return half != 0.0f ? Clamp01((half + coordinate) / (2.0f * half)) : 0.0f;
}

} // namespace

void SVChannelPicker::SetNormalizedValue(Vec2 value) {
    pointerNormalizedPosition = value;
    PlaceHandle({Clamp01(value.x) * 2.0f * haflSizeDelta.x - haflSizeDelta.x,
                 Clamp01(value.y) * 2.0f * haflSizeDelta.y - haflSizeDelta.y});
    if (OnValueChanged) OnValueChanged();
}

// Does not call OnValueChanged, so the owner can repaint during a hue change without a report from
// the square.
void SVChannelPicker::UpdateColor(Color color, bool dirty) {
    m_bottomLeftColor = color;
    if (dirty && image) image->SetVerticesDirty();
}

void SVChannelPicker::Initalize() {
    if (rect) haflSizeDelta = rect->GetSize() * 0.5f;
    // Until this has run, image is empty unless set from outside, and UpdateColor only stores its
    // colour.
    image = gameObject().GetComponent<eng::Image>();
}

Color SVChannelPicker::Bilerp(Color a1, Color a2, Color b1, Color b2, Vec2 t) {
    return Lerp(Lerp(b2, b1, t.x), Lerp(a2, a1, t.x), t.y);
}

void SVChannelPicker::ModifyMesh(std::vector<eng::UIVertex>& vertices) {
    if (!IsActiveAndEnabled()) return;
    for (eng::UIVertex& vertex : vertices) {
        const Color k = Bilerp(m_bottomLeftColor, m_bottomRightColor, m_topLeftColor, m_topRightColor, vertex.uv0);
        // The blend is multiplied into the colour the vertex already has, so running this twice
        // over the same vertices would shade them twice.
        vertex.color = eng::Color32::From(vertex.color.ToColor() * k);
    }
}

void SVChannelPicker::OnPointerDown(eng::PointerEventData& eventData) { Evaluate(eventData.position); }

void SVChannelPicker::OnDrag(eng::PointerEventData& eventData) { Evaluate(eventData.position); }

void SVChannelPicker::Evaluate(Vec2 touchPosition) {
    Vec2 local;
    if (!rect || !rect->ScreenPointToLocalPoint(touchPosition, local)) return;
    const float nx = Normalize(local.x, haflSizeDelta.x);
    const float ny = Normalize(local.y, haflSizeDelta.y);
    // Has to follow both Normalize calls, which have pulled local back inside the square.
    PlaceHandle(local);
    pointerNormalizedPosition = {nx, ny};
    if (OnValueChanged) OnValueChanged();
}

void SVChannelPicker::PlaceHandle(Vec2 position) {
    if (pointerRect) pointerRect->anchoredPosition = position;
}
