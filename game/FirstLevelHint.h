#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <string_view>

namespace eng {
class Camera;
class CanvasGroup;
class RectTransform;
class Text;
} // namespace eng

class Script;

// The first level's two hints, shown beside the pencil: "hold to draw" until
// the player has traced with a held finger, and "rub to colour" on the first
// area once its colour is picked, until the player has rubbed some paint in.
// Each goes for good once done (remembered in the preference store) and hides
// while a finger is down.
class FirstLevelHint : public eng::Component {
public:
    static constexpr std::string_view kDrawKey = "hint_hold_to_draw";
    static constexpr std::string_view kRubKey = "hint_rub_to_colour";
    static constexpr const char* kDrawText = "hold to draw";
    static constexpr const char* kRubText = "rub to colour";
    static constexpr float kRubDoneLength = 8.0f; // world units of paint that count as having rubbed
    static constexpr float kFade = 0.25f;
    static constexpr float kHandInset = 55.0f; // canvas units from the bubble's left end to the hand
    static constexpr float kGap = 50.0f;       // between the tip and the bubble

    enum class Hint { None, Draw, Rub };

    // --- editor ---
    eng::Ref<Script> script;
    eng::Ref<eng::Camera> worldCamera;   // shows the pencil
    eng::Ref<eng::RectTransform> area;   // the canvas rectangle the hint moves in
    eng::Ref<eng::RectTransform> bubble; // anchored at the area's centre
    eng::Ref<eng::CanvasGroup> group;    // fades the bubble
    eng::Ref<eng::Text> label;
    eng::Ref<eng::RectTransform> hand; // bobs inside the bubble
    eng::Vec2 margin{40.0f, 40.0f};    // kept from the area's edges
    float bottomReserve = 0.0f;        // canvas units along the bottom kept free (the banner)
    float topReserve = 0.0f;           // and along the top (the top bar)

    Hint Shown() const { return shown; }
    static bool Done(Hint hint);

    void Start() override;
    void LateUpdate() override;

private:
    Hint Wanted();
    void Place();

    Hint shown = Hint::None;
    float time = 0.0f;
};
