#pragma once
#include "engine/core/Vec2.h"
#include <functional>
#include <string>

namespace eng {
class Button;
class EngineHarness;
} // namespace eng

class PlayScene;

// Plays the play scene through touches only, as a person would: holds a
// finger down to trace each outline and lifts it as the pencil reaches the
// end, taps a colour button where it is on screen, rubs a finger over the
// area until it is covered, taps done, and on the win panel taps next or
// replay (closing a test advertisement on the way). It reads the scene only
// to decide where and when to touch.
class ScriptedPlayer {
public:
    struct LevelResult {
        int level = 0;
        int frames = 0;
        double seconds = 0.0; // game time
        int areas = 0;
        bool won = false;
        std::string failure; // what it was waiting for when it gave up
    };

    explicit ScriptedPlayer(eng::EngineHarness& harness);

    // Which of the three colours to pick for an area (0, 1 or 2).
    std::function<int(int areaIndex)> chooseColor = [](int areaIndex) { return areaIndex % 3; };
    // How a rating popup that opens is answered: 0 dismisses it, 1 to 5 taps that star.
    int rateStars = 0;
    float maxLevelSeconds = 600.0f;
    // Called after every frame the player steps (a window's swap); false stops the play.
    std::function<bool()> afterFrame;

    // The loaded play scene (found again after a scene reload).
    PlayScene* Scene() const;

    // From wherever the level stands (the loading screen included) to its win panel.
    LevelResult PlayLevel();
    // Taps next (or replay) on the win panel and waits until the new level's
    // play sequence has begun; false when that did not happen.
    bool PressNext();
    bool PressReplay();

    // Lets the seconds pass without touching anything.
    bool Idle(float seconds);

    // --- steps ---
    bool WaitForLoading();
    bool TraceCurrentOutline();
    bool ColorCurrentArea(int colorIndex);
    bool AnswerRatePopup();

    // --- touches ---
    // Whether a tap at the button's centre would reach it now.
    bool IsTappable(const eng::Button* button) const;
    bool WaitTappable(const eng::Button* button, float maxSeconds);
    // Waits until the button takes taps, then taps its centre.
    bool Tap(const eng::Button* button, float maxSeconds = 10.0f);
    static eng::Vec2 ScreenCenter(const eng::Button& button);

    const std::string& LastFailure() const { return failure; }
    int FramesRun() const { return frames; }

private:
    bool Wait(const std::function<bool()>& condition, float maxSeconds, const char* what);
    void Step(int count = 1);
    void Lift();
    bool PressWinButton(bool next);
    eng::Vec2 RestPoint() const; // where a finger goes down clear of every control
    bool InRubArea(eng::Vec2 screen) const;

    eng::EngineHarness& harness;
    std::string failure;
    int frames = 0;
    bool stopped = false;
    static constexpr int kFinger = 0;
};
