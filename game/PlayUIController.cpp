/*
 * Fades the parts of the play screen in and out and hands button presses to callbacks set by its
 * owner. References are looked up at each use, and a missing one just skips that step. The colour
 * buttons and the top bar share one pattern: stop the running fade, activate the object before
 * fading in, and deactivate it once a fade-out completes. NextLevel and ReplayLevel undo what
 * HidePlay and ShowWin did.
 */
#include "game/PlayUIController.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITween.h"
#include "presentation/ParticleSystemGroup.h"
#include <string>

using eng::CanvasGroup;
using eng::Color;
using eng::UITween;

void PlayUIController::SetLevelIcon(const std::shared_ptr<eng::Sprite>& icon) {
    eng::Image* image = iconImage.Get();
    if (!image) return;
    image->SetSprite(icon);
    image->SetNativeSize();
    // Without a sprite an image is a plain white box: a level without an icon shows none.
    image->SetEnabled(icon != nullptr);
}

void PlayUIController::SetLevel(int level) {
    if (eng::Text* text = textLevel.Get()) text->SetText("LEVEL " + std::to_string(level));
}

void PlayUIController::SetColors(Color ca, Color cb, Color cc) {
    colorA = ca;
    colorB = cb;
    colorC = cc;
    if (auto* image = imageColorButtonA.Get()) image->SetColor(ca);
    if (auto* image = imageColorButtonB.Get()) image->SetColor(cb);
    if (auto* image = imageColorButtonC.Get()) image->SetColor(cc);
}

void PlayUIController::ShowColorButtons() {
    CanvasGroup* group = colorButtonsCanvasGroup.Get();
    if (!group) return;
    // A fade-out still running would deactivate the group on completion, although the buttons have
    // just been asked for again.
    colorButtonsTween.Kill();
    group->gameObject().SetActive(true);
    group->blocksRaycasts = false;
    colorButtonsTween =
        UITween::Fade(*group, 1.0f, kColorButtonsFadeIn).OnComplete([group] { group->blocksRaycasts = true; });
}

void PlayUIController::HideColorButtons() {
    CanvasGroup* group = colorButtonsCanvasGroup.Get();
    if (!group) return;
    colorButtonsTween.Kill();
    // Raycasts go at the start of the fade, not at its end, so a second press during the 0.2 s
    // cannot choose another colour.
    group->blocksRaycasts = false;
    colorButtonsTween =
        UITween::Fade(*group, 0.0f, kColorButtonsFadeOut).OnComplete([group] { group->gameObject().SetActive(false); });
}

void PlayUIController::ChooseColor(int index) {
    // Picks from the colours last stored by SetColors, so that call must come before a press for
    // the current area.
    const Color picked = index == 0 ? colorA : index == 1 ? colorB : colorC;
    if (OnColorChoosen) OnColorChoosen(picked);
    HideColorButtons();
}

void PlayUIController::ColorDrawDone() {
    if (OnColorDrawDone) OnColorDrawDone();
}

void PlayUIController::SetColorDrawDoneButtonEnabled(bool flag) {
    eng::Image* button = drawColorDoneButton.Get();
    if (!button) return;
    eng::TweenSystem::Get().KillAll(UITween::Key(*button));
    eng::GameObject& object = button->gameObject();
    if (flag) {
        if (object.ActiveSelf()) return;
        object.SetActive(true);
        UITween::Fade(*button, 1.0f, kDoneButtonFade);
    } else if (object.ActiveSelf()) {
        eng::GameObject* target = &object;
        UITween::Fade(*button, 0.0f, kDoneButtonFade).OnComplete([target] { target->SetActive(false); });
    }
}

void PlayUIController::ShowPlay() {
    CanvasGroup* group = playTopCanvasGroup.Get();
    if (!group) return;
    playTopTween.Kill();
    group->gameObject().SetActive(true);
    playTopTween = UITween::Fade(*group, 1.0f, kTopBarFade);
}

void PlayUIController::HidePlay() {
    CanvasGroup* group = playTopCanvasGroup.Get();
    if (!group) return;
    playTopTween.Kill();
    playTopTween =
        UITween::Fade(*group, 0.0f, kTopBarFade).OnComplete([group] { group->gameObject().SetActive(false); });
}

void PlayUIController::ShowWin() {
    if (eng::GameObject* panel = levelCompletedPanel.Get()) panel->SetActive(true);
    if (auto* sound = levelCompleteSFX.Get()) sound->Play();
    if (auto* confetti = confettiVFX.Get()) confetti->Play();

    // With the old tweens stopped and both alphas put back to 0 below, a repeated win plays from
    // its beginning.
    winTopTween.Kill();
    winTopSwellTween.Kill();
    winBottomTween.Kill();
    if (CanvasGroup* top = levelCompletedTopCanvasGroup.Get()) {
        top->blocksRaycasts = false;
        top->alpha = 0.0f;
        winTopTween = UITween::Fade(*top, 1.0f, kWinTopFade).OnComplete([top] { top->blocksRaycasts = true; });
        if (top->gameObject().ChildCount() > 0) {
            eng::Transform& swell = top->gameObject().GetChild(0)->transform;
            // The last win left this child stretched, so it returns to unit scale before y grows
            // again from 1 to 1.05.
            swell.localScale = eng::Vec3{1.0f, 1.0f, 1.0f};
            winTopSwellTween =
                eng::TweenSystem::Get().LocalScale(swell, eng::Vec3{1.0f, kWinTopSwellY, 1.0f}, kWinTopSwell);
        }
    }
    if (CanvasGroup* bottom = levelCompletedBottomCanvasGroup.Get()) {
        bottom->blocksRaycasts = false;
        bottom->alpha = 0.0f;
        // Waits 2 s, fades for 0.5 s and only then takes presses, so this group answers about 2.5
        // s after the win appears.
        winBottomTween = UITween::Fade(*bottom, 1.0f, kWinBottomFade).SetDelay(kWinBottomDelay).OnComplete([bottom] {
            bottom->blocksRaycasts = true;
        });
    }
}

void PlayUIController::HideWin() {
    if (eng::GameObject* panel = levelCompletedPanel.Get()) panel->SetActive(false);
}

void PlayUIController::NextLevel() {
    // The callback runs while the win panel is still up. Hiding the panel and bringing back the
    // top bar do not depend on whether it has loaded a level yet.
    if (OnNextLevel) OnNextLevel();
    HideWin();
    ShowPlay();
}

void PlayUIController::ReplayLevel() {
    if (OnReplayLevel) OnReplayLevel();
    HideWin();
    ShowPlay();
}
