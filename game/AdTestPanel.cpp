#include "game/AdTestPanel.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuilder.h"
#include "game/UiArt.h"
#include "sdk/LocalAdMediation.h"
#include "sdk/Services.h"
#include "services/AdManager.h"
#include <cstdio>

using eng::Color;
using eng::GameObject;
using eng::RectTransform;
using eng::Vec2;

namespace {

eng::Text* Label(GameObject* parent, const char* name, const std::string& text, float size, Color color, Vec2 position,
                 Vec2 box) {
    GameObject* o = GameObject::Create(name, parent);
    eng::ui::Place(*o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, box);
    auto* t = o->AddComponent<eng::Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetAlignment(eng::TextAnchor::MiddleCenter);
    // Labels lie over things that can be pressed, so they must not take the touch themselves.
    t->raycastTarget = false;
    return t;
}

} // namespace

AdTestPanel* AdTestPanel::Ensure(eng::Engine& engine) {
    if (AdTestPanel* existing = engine.FindObjectOfType<AdTestPanel>()) {
        // Hooked up again for an existing panel too, so a mediation service put in place since the
        // last call also gets it.
        existing->InstallHook();
        return existing;
    }
    GameObject* root = engine.CreateObject("AdTestPanel");
    // Off while it is built and switched on at the end, once the references that Update and Open
    // use are set.
    root->SetActive(false);
    root->DontDestroyOnLoad();
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->sortingOrder = 1000;
    canvas->scaleMode = eng::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080.0f, 1920.0f};
    canvas->matchWidthOrHeight = 0.5f;
    root->AddComponent<RectTransform>();
    auto* self = root->AddComponent<AdTestPanel>();

    GameObject* panel = GameObject::Create("Interstitial", root);
    eng::ui::Place(*panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    auto* backdrop = panel->AddComponent<eng::Image>();
    backdrop->SetColor({0.09f, 0.1f, 0.14f, 0.97f}); // takes every touch behind it
    auto* click = panel->AddComponent<eng::Button>();
    click->transition = eng::SelectableTransition::None;
    eng::Ref<AdTestPanel> ref(self);
    click->onClick.AddListener([ref] {
        if (AdTestPanel* p = ref.Get()) p->control.Click();
    });

    GameObject* card = GameObject::Create("Card", panel);
    eng::ui::Place(*card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {880, 980});
    auto* cardImage = card->AddComponent<eng::Image>();
    cardImage->SetSprite(UiArt::RoundedRect(220, 245, 28.0f));
    cardImage->SetColor({0.2f, 0.24f, 0.34f, 1.0f});
    cardImage->raycastTarget = false;
    Label(card, "Badge", "AD", 90.0f, {1.0f, 0.82f, 0.3f, 1.0f}, {0, 330}, {600, 140});
    Label(card, "Title", "TEST ADVERTISEMENT", 62.0f, Color::White(), {0, 150}, {840, 110});
    auto* detail = Label(card, "Detail", "", 38.0f, {0.78f, 0.82f, 0.9f, 1.0f}, {0, -40}, {840, 200});
    Label(card, "Note", "No real advertisement is shown in test mode.", 32.0f, {0.6f, 0.65f, 0.75f, 1.0f}, {0, -260},
          {840, 100});

    GameObject* close = GameObject::Create("Close", panel);
    // Measured from the top right corner: the centre is 110 units in, so the 130 wide button spans
    // 45 to 175 units from the right edge.
    eng::ui::Place(*close, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-110, -130}, {130, 130});
    auto* closeImage = close->AddComponent<eng::Image>();
    closeImage->SetSprite(UiArt::Disc(130));
    closeImage->SetColor({1.0f, 1.0f, 1.0f, 0.92f});
    Label(close, "X", "\xE2\x9C\x95", 64.0f, {0.12f, 0.13f, 0.18f, 1.0f}, {0, 0}, {130, 130});
    auto* closeButton = close->AddComponent<eng::Button>();
    closeButton->onClick.AddListener([ref] {
        if (AdTestPanel* p = ref.Get()) p->CloseAd();
    });
    close->SetActive(false);
    panel->SetActive(false);

    GameObject* banner = GameObject::Create("Banner", root);
    // The pivot is at the strip's foot, so its 150 units rise from the bottom edge of the canvas.
    eng::ui::Place(*banner, {0, 0}, {1, 0}, {0.5f, 0.0f}, {}, {0, kBannerHeight});
    auto* bannerImage = banner->AddComponent<eng::Image>();
    bannerImage->SetColor({0.2f, 0.24f, 0.34f, 1.0f});
    GameObject* bannerText = GameObject::Create("Label", banner);
    eng::ui::Place(*bannerText, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    auto* text = bannerText->AddComponent<eng::Text>();
    text->SetText("Test banner advertisement");
    text->SetFontSize(40.0f);
    text->SetColor({0.85f, 0.88f, 0.95f, 1.0f});
    text->SetAlignment(eng::TextAnchor::MiddleCenter);
    text->raycastTarget = false;
    banner->SetActive(false);

    self->panel.Reset(panel);
    self->closeButton.Reset(closeButton);
    self->clickArea.Reset(click);
    self->detailText.Reset(detail);
    self->banner.Reset(banner);
    root->SetActive(true);
    self->InstallHook();
    return self;
}

void AdTestPanel::InstallHook() {
    eng::Ref<AdTestPanel> ref(this);
    sdk::Services::Ads().SetTestPanelHook([ref](const sdk::AdPanelRequest& request, sdk::AdPanelControl c) {
        if (AdTestPanel* p = ref.Get()) p->Open(request, std::move(c));
        else c.Close(); // nothing left to show it on: the game must still go on
    });
}

void AdTestPanel::Open(const sdk::AdPanelRequest& request, sdk::AdPanelControl c) {
    // Must come before the move below, which overwrites the control and with it the means to close
    // the earlier request.
    if (control.IsOpen()) control.Close(); // one advertisement at a time
    control = std::move(c);
    openedAt = GetEngine().time.realtimeSinceStartup;
    if (eng::Text* t = detailText.Get()) {
        // Four decimals, so 0.01234 is shown as 0.0123; snprintf cuts a longer number to the 31
        // characters that fit.
        char revenue[32];
        std::snprintf(revenue, sizeof revenue, "%.4f", request.revenue);
        t->SetText(std::string(sdk::AdFormatName(request.format)) + " from " + request.networkName + "\nunit " +
                   request.adUnitIdentifier + "\nrevenue US$ " + revenue);
    }
    if (auto* b = closeButton.Get()) b->gameObject().SetActive(false);
    if (GameObject* p = panel.Get()) p->SetActive(true);
}

void AdTestPanel::CloseAd() {
    if (GameObject* p = panel.Get()) p->SetActive(false);
    if (auto* b = closeButton.Get()) b->gameObject().SetActive(false);
    // Closed last: should this lead straight to another Open, the lines above cannot hide the new
    // panel.
    control.Close();
}

bool AdTestPanel::IsOpen() const {
    const GameObject* p = panel.Get();
    return p && p->ActiveSelf();
}

bool AdTestPanel::IsCloseShown() const {
    const eng::Button* b = closeButton.Get();
    // Asks the hierarchy, not the button's own flag: the button sits under the panel, so it counts
    // as hidden when the panel is.
    return b && b->gameObject().ActiveInHierarchy();
}

bool AdTestPanel::IsBannerShown() const {
    const GameObject* b = banner.Get();
    return b && b->ActiveSelf();
}

void AdTestPanel::Update() {
    // With the default delay of 1.5, a panel opened at 10.0 gets its close button in the first
    // update at 11.5 or later. Once it is shown, the second test fails and nothing more is
    // switched.
    if (IsOpen()) {
        if (!control.IsOpen()) {
            // Closed from elsewhere (the SDK went away): nothing left to show.
            if (GameObject* p = panel.Get()) p->SetActive(false);
        } else if (!IsCloseShown() && GetEngine().time.realtimeSinceStartup - openedAt >= closeDelay) {
            if (auto* b = closeButton.Get()) b->gameObject().SetActive(true);
        }
    }
    // With another kind of mediation service the cast gives null, and the strip stays hidden.
    const auto* local = dynamic_cast<const sdk::LocalAdMediation*>(&sdk::Services::Ads());
    const bool showBanner = local && local->IsBannerShowing(AdManager::BannerAdUnitId());
    // Switched only when the wanted state differs, not on each frame.
    if (GameObject* b = banner.Get(); b && b->ActiveSelf() != showBanner) b->SetActive(showBanner);
}
