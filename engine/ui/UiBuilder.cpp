/*
 * Sets up rect transforms and labels from plain values. AddLabel creates the child object, places
 * it with the point-anchored Place, which forwards to the full one, and then fills in its text.
 */
#include "engine/ui/UiBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

RectTransform* Place(GameObject& go, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    // An object that already has a rect transform keeps it, so pointers to it stay good.
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt) rt = go.AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

RectTransform* Place(GameObject& go, Vec2 anchor, Vec2 position, Vec2 size) {
    // With both anchors equal, size is the plain size of the rectangle.
    return Place(go, anchor, anchor, {0.5f, 0.5f}, position, size);
}

Text* AddLabel(GameObject& parent, const char* name, std::string text, Vec2 anchor, Vec2 position, Vec2 size,
               float fontSize, TextAnchor alignment, Color color) {
    GameObject* go = GameObject::Create(name, &parent);
    Place(*go, anchor, position, size);
    auto* label = go->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(alignment);
    label->SetColor(color);
    label->raycastTarget = false;
    return label;
}

} // namespace eng::ui
