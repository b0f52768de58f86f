#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "sdk/AdPanelControl.h"

namespace eng {
class Button;
class Engine;
class GameObject;
class Text;
} // namespace eng

// What the test-mode ad stand-in puts on screen: a full-screen panel saying
// it is a test advertisement, whose close control appears after a short
// delay, and the banner as a strip along the bottom. Lives across scene loads
// on its own canvas above everything else.
class AdTestPanel : public eng::Component {
public:
    static constexpr float kCloseDelay = 1.5f; // real seconds before the close control shows
    static constexpr float kBannerHeight = 150.0f;

    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::Button> closeButton;
    eng::Ref<eng::Button> clickArea; // pressing the advertisement itself
    eng::Ref<eng::Text> detailText;
    eng::Ref<eng::GameObject> banner;
    float closeDelay = kCloseDelay;

    // The panel of this engine, made (and handed to the ad stand-in) on first call.
    static AdTestPanel* Ensure(eng::Engine& engine);
    // Hands the panel to the current ad mediation service as its test panel.
    void InstallHook();

    void Open(const sdk::AdPanelRequest& request, sdk::AdPanelControl control);
    void CloseAd();
    bool IsOpen() const;
    bool IsCloseShown() const;
    bool IsBannerShown() const;

    void Update() override;

private:
    sdk::AdPanelControl control;
    double openedAt = 0.0;
};
