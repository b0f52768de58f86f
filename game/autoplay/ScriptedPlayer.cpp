/*
 * Plays levels by sending one finger's touches to the harness and reading the scene between frames
 * to choose the next touch. PlayLevel waits for loading, traces outlines until the draw mode
 * leaves Line, then colours areas until the win panel shows; PressNext and PressReplay go on from
 * that panel. Frames advance only through Step, and once afterFrame has returned false no more are
 * run and the loops end. Wait polls a condition between frames and records in failure what it gave
 * up on. Scene objects are held as eng::Ref across frames and tested again after stepping.
 */
#include "game/autoplay/ScriptedPlayer.h"
#include "area/ColorArea.h"
#include "engine/harness/EngineHarness.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/AdTestPanel.h"
#include "game/PlayScene.h"
#include "game/PlayUIController.h"
#include "game/Script.h"
#include "game/level/LevelController.h"
#include "outline/MasterOutline.h"
#include "player/RatePopup.h"
#include "player/UserData.h"
#include "presentation/LoadingController.h"
#include "presentation/PencilController.h"
#include <algorithm>
#include <cmath>
#include <limits>

using eng::Vec2;

namespace {

// How far the pencil's target may travel in one frame while rubbing (world
// units): a brisk finger, not a jump.
constexpr float kRubStep = 1.5f;
// Frames without getting closer before the target counts as held on an edge.
constexpr int kStuckFrames = 4;

// Null counts as inactive, so the Get of an empty Ref can be passed straight in.
bool Active(const eng::Component* c) { return c && c->gameObject().ActiveInHierarchy(); }

} // namespace

ScriptedPlayer::ScriptedPlayer(eng::EngineHarness& h) : harness(h) {}

PlayScene* ScriptedPlayer::Scene() const { return PlayScene::Find(harness.GetEngine()); }

// Once stopped is set nothing in this class clears it, so later calls run no frames and this
// player cannot play on.
void ScriptedPlayer::Step(int count) {
    for (int i = 0; i < count && !stopped; ++i) {
        harness.Step();
        ++frames;
        if (afterFrame && !afterFrame()) stopped = true;
    }
}

void ScriptedPlayer::Lift() {
    // The lifting frame still counts the finger; the game sees it gone only on the next.
    harness.TouchUp(kFinger);
    Step(2);
}

// False means the play was stopped during the pause or before it.
bool ScriptedPlayer::Idle(float seconds) {
    Step(harness.FramesFor(seconds));
    return !stopped;
}

// Tests the condition before each frame and once more after the last, so even a limit of zero
// frames tests it once. Some conditions step frames themselves; those are not counted against the
// limit. After a stop the condition is not called again.
bool ScriptedPlayer::Wait(const std::function<bool()>& condition, float maxSeconds, const char* what) {
    const int limit = harness.FramesFor(maxSeconds);
    for (int i = 0; i < limit && !stopped; ++i) {
        if (condition()) return true;
        Step();
    }
    if (!stopped && condition()) return true;
    failure = stopped ? std::string("stopped while waiting for ") + what : std::string("gave up waiting for ") + what;
    return false;
}

// On a 1000 by 2000 screen this is (500, 1100), well inside the rub area, so a fresh rub has room
// in every direction.
Vec2 ScriptedPlayer::RestPoint() const {
    const auto& rs = harness.GetEngine().GetSystem<eng::RenderSystem>();
    return {static_cast<float>(rs.ScreenWidth()) * 0.5f, static_cast<float>(rs.ScreenHeight()) * 0.55f};
}

// On a 1000 by 2000 screen the finger may rub from 120 to 880 across and from 600 to 1640 in
// height, both ends excluded.
bool ScriptedPlayer::InRubArea(Vec2 p) const {
    const auto& rs = harness.GetEngine().GetSystem<eng::RenderSystem>();
    const float w = static_cast<float>(rs.ScreenWidth()), h = static_cast<float>(rs.ScreenHeight());
    return p.x > w * 0.12f && p.x < w * 0.88f && p.y > h * 0.3f && p.y < h * 0.82f;
}

// A button without a RectTransform yields the zero point.
Vec2 ScriptedPlayer::ScreenCenter(const eng::Button& button) {
    const auto* rt = button.gameObject().GetComponent<eng::RectTransform>();
    return rt ? rt->GetScreenRect().Center() : Vec2{};
}

bool ScriptedPlayer::IsTappable(const eng::Button* button) const {
    if (!Active(button) || !button->IsInteractable()) return false;
    // The raycast must come back with the button's own object or one of its children, such as a
    // label. Anything else lying over the centre would take the tap, so the button then counts as
    // not tappable.
    eng::Graphic* hit = harness.GetEngine().GetSystem<eng::CanvasSystem>().Raycast(ScreenCenter(*button));
    if (!hit) return false;
    const eng::GameObject& target = button->gameObject();
    return &hit->gameObject() == &target || hit->gameObject().IsChildOf(&target);
}

bool ScriptedPlayer::WaitTappable(const eng::Button* button, float maxSeconds) {
    // Held as a Ref because frames pass while waiting; IsTappable answers false for null.
    eng::Ref<eng::Button> ref(const_cast<eng::Button*>(button));
    return Wait([this, ref] { return IsTappable(ref.Get()); }, maxSeconds, "a control to take taps");
}

// Press and release fall in different frames, with two more frames for the release to be seen.
// True means the tap was sent, not that the button acted on it, so callers wait for the effect
// themselves.
bool ScriptedPlayer::Tap(const eng::Button* button, float maxSeconds) {
    if (!WaitTappable(button, maxSeconds)) return false;
    const Vec2 at = ScreenCenter(*button);
    harness.TouchDown(kFinger, at);
    Step();
    harness.TouchUp(kFinger, at);
    Step(2);
    return true;
}

bool ScriptedPlayer::WaitForLoading() {
    return Wait(
        [this] {
            // Looked up on every pass, because a scene reload can replace the scene while this
            // waits. The level instance is required too, as the script is read for its areas right
            // afterwards.
            PlayScene* scene = Scene();
            return scene && scene->script && scene->loading && !scene->loading->IsLoading() &&
                   scene->script->levelInstance;
        },
        30.0f, "the loading screen to end");
}

// With no popup open there is nothing to answer and the result is true. Otherwise the popup must
// allow closing before any tap, and the call returns only once it is inactive.
bool ScriptedPlayer::AnswerRatePopup() {
    PlayScene* scene = Scene();
    if (!scene || !Active(scene->ratePopup.Get())) return true;
    eng::Ref<RatePopup> popup = scene->ratePopup;
    if (!Wait([popup] { return popup && popup->CanClose(); }, 10.0f, "the rating popup to finish opening"))
        return false;
    bool tapped = false;
    if (rateStars >= 1 && rateStars <= RatePopup::kStarCount) {
        // Stars count from 1 and the buttons from 0, so 3 taps starButtons[2]. A rating below
        // kSubmitScore needs the submit button as well; from that score on, the star tap alone is
        // expected to close the popup.
        tapped = Tap(scene->starButtons[static_cast<size_t>(rateStars - 1)].Get());
        if (tapped && rateStars < RatePopup::kSubmitScore) tapped = Tap(scene->rateSubmitButton.Get());
    } else {
        tapped = Tap(scene->rateLaterButton.Get());
    }
    return tapped && Wait([popup] { return !Active(popup.Get()); }, 5.0f, "the rating popup to close");
}

bool ScriptedPlayer::TraceCurrentOutline() {
    PlayScene* scene = Scene();
    if (!scene || !scene->script) return false;
    eng::Ref<Script> script = scene->script;
    if (!Wait(
            [script] {
                return script && script->CurrentDrawMode() == DrawMode::Line && script->CanDraw() &&
                       script->CurrentMasterOutline() && !script->OutlineCompleted();
            },
            10.0f, "an outline to trace"))
        return false;
    eng::Ref<MasterOutline> outline = script->CurrentMasterOutline();
    // Taken before the touch, so the last wait can tell that the script has moved on to another
    // outline.
    const int index = script->currentMasterOutlineIndex();

    // Hold the finger down anywhere clear of the controls until the pencil
    // reaches the end, then lift at once so it is still close to it.
    harness.TouchDown(kFinger, RestPoint());
    const bool traced =
        Wait([outline] { return !outline || outline->IsCompleted(); }, 60.0f, "the outline to be traced");
    harness.TouchUp(kFinger);
    Step();
    if (!traced) return false;
    return Wait(
        [script, index] {
            // Any of these shows that the release was taken: the script is gone, all outlines are
            // done, the next one is current, or colouring has begun.
            return !script || script->OutlineCompleted() || script->currentMasterOutlineIndex() != index ||
                   script->CurrentDrawMode() != DrawMode::Line;
        },
        5.0f, "the release to finish the outline");
}

bool ScriptedPlayer::ColorCurrentArea(int colorIndex) {
    PlayScene* scene = Scene();
    if (!scene || !scene->script) return false;
    eng::Ref<Script> script = scene->script;
    // An index outside 0 to 2 is clamped, so -1 picks the first button and 7 the third.
    eng::Ref<eng::Button> colorButton = scene->colorButtons[static_cast<size_t>(std::clamp(colorIndex, 0, 2))];
    if (!Wait(
            [this, script, colorButton] {
                // The popup would cover the buttons, so it is answered from inside the wait. Its
                // result can be ignored: the wait polls again, and a popup still open is answered
                // anew.
                if (Active(Scene()->ratePopup.Get())) AnswerRatePopup();
                // Drawing already enabled: a colour was picked by an earlier touch, go on with it.
                return script && script->CurrentDrawMode() == DrawMode::Color &&
                       (IsTappable(colorButton.Get()) || script->CanDraw());
            },
            15.0f, "the colour buttons"))
        return false;
    if (!script->CanDraw() && !Tap(colorButton.Get())) return false;
    eng::Ref<ColorArea> area = script->CurrentColorArea();
    if (!Wait([script] { return !script || script->CanDraw(); }, 5.0f, "drawing to be enabled")) return false;

    // Rub: steer the pencil's target from one uncovered point to the nearest next.
    const int limit = harness.FramesFor(maxLevelSeconds);
    Vec2 finger = RestPoint();
    harness.TouchDown(kFinger, finger);
    Step();
    int stuck = 0;
    // The largest float keeps the first pass from counting as stuck.
    float lastGap = std::numeric_limits<float>::max();
    Vec2 lastGoal{};
    for (int i = 0; i < limit && !stopped && script && area && !area->IsCompleted(); ++i) {
        if (Active(Scene()->ratePopup.Get())) {
            // The finger must be off the screen before the popup is tapped, since the taps use the
            // same finger.
            Lift();
            if (!AnswerRatePopup()) return false;
            finger = RestPoint();
            harness.TouchDown(kFinger, finger);
            Step();
            continue;
        }
        const auto& points = area->RuntimeAreaPoints();
        const eng::Camera* camera = script->mainCamera.Get();
        if (points.empty() || !camera) {
            Step();
            continue;
        }
        // The next point is the one nearest the pencil itself; squared distances are enough to
        // compare.
        const Vec2 pencil = script->pencilInstance->GetPosition();
        Vec2 goal = points.front();
        float best = std::numeric_limits<float>::max();
        for (const Vec2& p : points)
            if (const float d = (p - pencil).SqrMagnitude(); d < best) {
                best = d;
                goal = p;
            }
        const Vec2 target = script->PencilTargetPosition();
        // The gap is measured from the target, which is what the finger moves, and not from the
        // pencil.
        const float gap = Vec2::Distance(goal, target);
        // Counts passes with the same goal and under 0.01 units of progress: a gap going from 3 to
        // 2.995 counts, one going to 2.98 starts over, and so does a new goal.
        stuck = (gap > lastGap - 0.01f && Vec2::Distance(goal, lastGoal) < 1e-4f) ? stuck + 1 : 0;
        lastGap = gap;
        lastGoal = goal;
        // The target moves kFingerGain times as far as the finger, so the finger's share is the
        // distance divided by it.
        Vec2 want = (goal - target) * (1.0f / Script::kFingerGain);
        // The orthographic size is half the view's height: size 5 on 2000 pixels gives 0.005 units
        // per pixel, so a move of 1.5 units is 300 pixels.
        const float unitsPerPixel = 2.0f * camera->orthographicSize / static_cast<float>(camera->PixelHeight());
        if (stuck >= kStuckFrames) {
            // The target is held on the edge of another part of the area: flick
            // across in one frame, from a place that leaves room for the flick.
            const Vec2 flick = want * (1.0f / unitsPerPixel);
            Lift();
            // Starting half a flick before the rest point makes it end half a flick past it: 200
            // pixels across on a screen 1000 wide runs from 400 to 600. The flick is not cut to
            // kRubStep, as it must cross the gap in one move.
            finger = RestPoint() - flick * 0.5f;
            harness.TouchDown(kFinger, finger);
            Step();
            finger = finger + flick;
            harness.TouchMove(kFinger, finger);
            Step();
            stuck = 0;
            continue;
        }
        const float length = want.Magnitude();
        // Shortens the move but keeps its direction: a length of 6 is scaled by 0.25 to 1.5.
        if (length > kRubStep) want = want * (kRubStep / length);
        const Vec2 next = finger + want * (1.0f / unitsPerPixel);
        if (!InRubArea(next)) {
            // Out of room on the screen: lift and put the finger down again in the middle.
            Lift();
            finger = RestPoint();
            harness.TouchDown(kFinger, finger);
            Step();
            continue;
        }
        finger = next;
        harness.TouchMove(kFinger, finger);
        Step();
    }
    Lift();
    // Reached on completion, on a stop, when the passes run out, or when the script or area has
    // gone; only a completed area goes on to the done button.
    if (!area || !area->IsCompleted()) {
        failure = "gave up rubbing the area";
        return false;
    }
    // Read before the tap, so the wait below can see it change.
    const int index = script->currentColorAreaIndex();
    if (!Tap(scene->doneButton.Get(), 5.0f)) return false;
    return Wait(
        [script, index] { return !script || script->currentColorAreaIndex() != index || script->ColorAreaCompleted(); },
        5.0f, "the done press to be taken");
}

ScriptedPlayer::LevelResult ScriptedPlayer::PlayLevel() {
    LevelResult result;
    const int startFrames = frames;
    const double startTime = harness.Elapsed();
    // Frames and seconds are differences from the start of this call, so one player can report
    // several levels. The failure text is copied only on a loss, as it may be left over from an
    // earlier wait.
    auto finish = [&](bool won) {
        result.won = won;
        result.frames = frames - startFrames;
        result.seconds = harness.Elapsed() - startTime;
        if (!won) result.failure = failure;
        return result;
    };
    if (!WaitForLoading()) return finish(false);
    PlayScene* scene = Scene();
    eng::Ref<Script> script = scene->script;
    eng::Ref<PlayUIController> ui = scene->playUI;
    result.level = UserData::current ? UserData::current->level : 0;
    result.areas = static_cast<int>(script->ColorAreaInstances().size());

    auto won = [ui] { return ui && ui->levelCompletedPanel && ui->levelCompletedPanel->ActiveSelf(); };
    // Each successful trace has seen the script move on, so the mode is simply asked again until
    // no outline is left.
    while (script && script->CurrentDrawMode() == DrawMode::Line)
        if (!TraceCurrentOutline()) return finish(false);
    for (int area = 0; script && !won(); ++area) {
        // A backstop against a level that never reaches its win panel: with 5 areas, 14 are
        // coloured before it gives up.
        if (area > result.areas + 8) {
            failure = "the areas never ended";
            return finish(false);
        }
        if (!ColorCurrentArea(chooseColor ? chooseColor(area) : 0)) return finish(false);
    }
    return finish(script && won());
}

bool ScriptedPlayer::PressWinButton(bool next) {
    PlayScene* scene = Scene();
    if (!scene || !scene->script) return false;
    eng::Ref<Script> script = scene->script;
    // Kept to recognise the new level: a replay also has to bring a different instance before the
    // wait ends.
    eng::Ref<LevelController> before = script->levelInstance;
    eng::Ref<AdTestPanel> ad = scene->adPanel;
    if (!Tap((next ? scene->nextButton : scene->replayButton).Get(), 10.0f)) return false;
    // A test advertisement may come in between: close it once it lets us.
    return Wait(
        [this, script, before, ad] {
            // Tap is not used here, as it would start a wait of its own inside this one. No step
            // follows the release because Wait runs a frame whenever the condition is false.
            if (ad && ad->IsOpen() && IsTappable(ad->closeButton.Get())) {
                const Vec2 at = ScreenCenter(*ad->closeButton);
                harness.TouchDown(kFinger, at);
                Step();
                harness.TouchUp(kFinger, at);
            }
            return script && script->levelInstance && !(script->levelInstance == before) &&
                   script->CurrentDrawMode() == DrawMode::Line && script->CanDraw();
        },
        30.0f, "the next level to begin");
}

bool ScriptedPlayer::PressNext() { return PressWinButton(true); }

bool ScriptedPlayer::PressReplay() { return PressWinButton(false); }
