/*
 * Runs the star rating panel: Show resets the score and starts the opening tweens, SelectStar
 * repaints the stars, and a high enough score goes on through Submit to the store page and Close.
 * The canClose flag links the two ends: the completed opening fade sets it and Close clears it.
 */
#include "player/RatePopup.h"
#include "engine/app/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITween.h"
#include "player/UserData.h"

void RatePopup::Awake() { Capture(); }

void RatePopup::Capture() { slide.Capture(rect.Get()); }

void RatePopup::KillTweens() {
    fadeTween.Kill();
    slideTween.Kill();
}

std::string RatePopup::StorePageLink() const {
    if (!storePageLink.empty()) return storePageLink;
    return std::string(kDefaultStorePagePrefix) + eng::Application::Identifier();
}

void RatePopup::Show(float delayed) {
    // Has to come before the slide starts, in case the rect was not set yet when Awake ran.
    Capture();
    starScore = 0;
    UpdateStars();
    gameObject().SetActive(true);
    canClose = false;
    // A closing fade still running would switch the panel off again when it completes.
    KillTweens();
    if (eng::CanvasGroup* group = canvasGroup.Get()) {
        group->alpha = 0.0f;
        // Still invisible through the delay: a tap then must not choose a star.
        group->blocksRaycasts = false;
        fadeTween = eng::UITween::Fade(*group, 1.0f, kFadeDuration)
                        .SetDelay(delayed)
                        .OnUpdate([group] { group->blocksRaycasts = true; })
                        .OnComplete([this] { canClose = true; });
    }
    if (eng::RectTransform* r = rect.Get()) slideTween = slide.In(*r, kFadeDuration);
}

// The index serves as a count of gold stars: 3 turns on gold images 0 to 2 and gray images 3 and
// 4.
void RatePopup::SelectStar(int index) {
    starScore = index;
    UpdateStars();
}

void RatePopup::UpdateStars() {
    for (int i = 0; i < kStarCount; ++i) {
        if (eng::Image* gray = imagesStarGray[static_cast<size_t>(i)].Get())
            gray->gameObject().SetActive(i >= starScore);
        if (eng::Image* gold = imagesStarGold[static_cast<size_t>(i)].Get())
            gold->gameObject().SetActive(i < starScore);
    }
    // Painting also submits, so a score of 4 or 5 needs no further button. The reset to 0 in Show
    // stays below the threshold.
    if (starScore >= kSubmitScore) Submit();
}

void RatePopup::Submit() {
    if (starScore >= kSubmitScore) {
        // The player record may be absent; the store page is opened all the same.
        if (UserData::current) UserData::current->rated = true;
        eng::Application::OpenURL(StorePageLink());
    }
    Close();
}

void RatePopup::Close() {
    // Also stops a second call during the closing fade from starting it over.
    if (!canClose) return;
    canClose = false;
    KillTweens();
    if (eng::CanvasGroup* group = canvasGroup.Get()) {
        group->alpha = 1.0f;
        // A star chosen while it fades out would open the store page again.
        group->blocksRaycasts = false;
        eng::GameObject* panel = &gameObject();
        fadeTween = eng::UITween::Fade(*group, 0.0f, kFadeDuration).OnComplete([panel] { panel->SetActive(false); });
    }
    if (eng::RectTransform* r = rect.Get()) slideTween = slide.Out(*r, kFadeDuration);
}
