#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/ui/Text.h"
#include <string>

namespace eng {
class GameObject;
class RectTransform;
} // namespace eng

// Interface pieces built in code, as an editor's "create" menu would make them.
namespace eng::ui {

// Gives `go` a rect transform, or sets the one it has.
RectTransform* Place(GameObject& go, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size);
// The same, anchored at one point of its parent with the pivot in the middle.
RectTransform* Place(GameObject& go, Vec2 anchor, Vec2 position, Vec2 size);

// A child text that touches pass through.
Text* AddLabel(GameObject& parent, const char* name, std::string text, Vec2 anchor, Vec2 position, Vec2 size,
               float fontSize, TextAnchor alignment, Color color);

} // namespace eng::ui
