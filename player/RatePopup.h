#pragma once
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"
#include "player/PopupSlide.h"
#include <array>
#include <string>

namespace eng {
class CanvasGroup;
class Image;
class RectTransform;
} // namespace eng

// The five-star rating panel. Four or five stars mark the player record as
// rated and open the game's store page; fewer only close it. It fades and
// slides in and out and refuses to close until its fade-in has finished.
class RatePopup : public eng::Component {
public:
    static constexpr float kFadeDuration = 0.25f;
    static constexpr float kHiddenOffsetY = 100.0f;
    static constexpr int kStarCount = 5;
    static constexpr int kSubmitScore = 4;
    // Links are opened only over https, so the store page is its web form.
    static constexpr const char* kDefaultStorePagePrefix = "https://play.google.com/store/apps/details?id=";

    // --- editor ---
    eng::Ref<eng::CanvasGroup> canvasGroup;
    eng::Ref<eng::RectTransform> rect;
    std::array<eng::Ref<eng::Image>, kStarCount> imagesStarGray;
    std::array<eng::Ref<eng::Image>, kStarCount> imagesStarGold;
    // The store page; empty means the default prefix followed by the application's identifier.
    std::string storePageLink;

    void Show(float delayed);
    void SelectStar(int index);
    void Submit();
    void Close();

    int StarScore() const { return starScore; }
    bool CanClose() const { return canClose; }
    eng::Vec2 StartAnchoredPosition() const { return slide.Start(); }
    eng::Vec2 HiddenAnchoredPosition() const { return slide.Hidden(); }
    std::string StorePageLink() const;

    void Awake() override;

protected:
    void UpdateStars();

private:
    void Capture();
    void KillTweens();

    int starScore = 0;
    PopupSlide slide{kHiddenOffsetY};
    bool canClose = false;
    eng::Tween fadeTween;
    eng::Tween slideTween;
};
