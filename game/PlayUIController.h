#pragma once
#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"
#include <functional>
#include <memory>

namespace eng {
class AudioSource;
class CanvasGroup;
class GameObject;
class Image;
class Sprite;
class Text;
} // namespace eng

class ParticleSystemGroup;

// The play screen: the top bar with the level's icon and label, the three
// colour buttons, the done button and the win panel. It keeps no game state
// beyond the colours on offer and reports presses through its callbacks; an
// unset callback is skipped. Each part keeps a handle on its running fade, so
// the latest show or hide decides the outcome.
class PlayUIController : public eng::Component {
public:
    static constexpr float kColorButtonsFadeIn = 0.3f;
    static constexpr float kColorButtonsFadeOut = 0.2f;
    static constexpr float kDoneButtonFade = 0.25f;
    static constexpr float kTopBarFade = 0.15f;
    static constexpr float kWinTopFade = 0.35f;
    static constexpr float kWinTopSwell = 0.7f;
    static constexpr float kWinTopSwellY = 1.05f;
    static constexpr float kWinBottomFade = 0.5f;
    static constexpr float kWinBottomDelay = 2.0f;

    eng::Color colorA{};
    eng::Color colorB{};
    eng::Color colorC{};
    // --- editor ---
    eng::Ref<eng::Image> imageColorButtonA;
    eng::Ref<eng::Image> imageColorButtonB;
    eng::Ref<eng::Image> imageColorButtonC;
    eng::Ref<eng::Image> drawColorDoneButton;
    eng::Ref<eng::CanvasGroup> colorButtonsCanvasGroup;
    std::function<void(eng::Color)> OnColorChoosen;
    std::function<void()> OnColorDrawDone;
    eng::Ref<eng::CanvasGroup> playTopCanvasGroup;
    eng::Ref<eng::Image> iconImage;
    eng::Ref<eng::Text> textLevel;
    eng::Ref<eng::GameObject> levelCompletedPanel;
    eng::Ref<eng::CanvasGroup> levelCompletedBottomCanvasGroup;
    eng::Ref<eng::CanvasGroup> levelCompletedTopCanvasGroup; // its first child swells
    eng::Ref<ParticleSystemGroup> confettiVFX;
    eng::Ref<eng::AudioSource> levelCompleteSFX;
    std::function<void()> OnNextLevel;
    std::function<void()> OnReplayLevel;

    void SetLevelIcon(const std::shared_ptr<eng::Sprite>& icon);
    void SetLevel(int level);
    void SetColors(eng::Color ca, eng::Color cb, eng::Color cc);
    void ShowColorButtons();
    void HideColorButtons();
    // 0: colorA, 1: colorB, anything else: colorC.
    void ChooseColor(int index);
    void ColorDrawDone();
    void SetColorDrawDoneButtonEnabled(bool flag);
    void ShowPlay();
    void HidePlay();
    void ShowWin();
    void HideWin();
    void NextLevel();
    void ReplayLevel();

private:
    eng::Tween colorButtonsTween;
    eng::Tween playTopTween;
    eng::Tween winTopTween;
    eng::Tween winTopSwellTween;
    eng::Tween winBottomTween;
};
