/*
 * Builds a coloured, captioned button under a parent and gives it a click sound. Add calls
 * AddClickSound, which also serves buttons made elsewhere, such as the gallery's cells.
 */
#include "player/PanelButton.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/UiBuilder.h"
#include "player/ButtonClickSoundEffect.h"

eng::Button* PanelButton::Add(eng::GameObject& parent, const char* name, const char* caption, eng::Vec2 anchor,
                              eng::Vec2 position, eng::Vec2 size, eng::Color color, float fontSize,
                              const std::shared_ptr<eng::AudioClip>& clickClip) {
    eng::GameObject* go = eng::GameObject::Create(name, &parent);
    eng::ui::Place(*go, anchor, position, size);
    go->AddComponent<eng::Image>()->SetColor(color);
    auto* button = go->AddComponent<eng::Button>();
    AddClickSound(*button, clickClip);
    // The caption gets the button's own size and sits at its centre, so it is centred over the
    // whole face.
    eng::ui::AddLabel(*go, "Caption", caption, {0.5f, 0.5f}, {}, size, fontSize, eng::TextAnchor::MiddleCenter,
                      eng::Color::White());
    return button;
}

void PanelButton::AddClickSound(eng::Button& button, const std::shared_ptr<eng::AudioClip>& clickClip) {
    // Without a clip the button stays silent and gets no sound component.
    if (!clickClip) return;
    auto* click = button.gameObject().AddComponent<ButtonClickSoundEffect>();
    click->clip = clickClip;
    // Wired by hand unless the effect already hears pointer clicks itself.
    if (!dynamic_cast<eng::PointerClickHandler*>(click))
        button.onClick.AddListener([sound = eng::Ref(click)] {
            // The sound component may be gone before the button's listener is, so the Ref is
            // tested at each click.
            if (sound) sound->OnPointerClick();
        });
}
