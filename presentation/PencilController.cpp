/*
 * Moves the pencil between lifted, dropped and hidden places and turns its body so that it stays
 * inside the visible room. The position calls replace one stored tween and set the contact flags,
 * while LateUpdate separately picks a lean and eases the body towards it. The two meet in
 * LiftDirection: the chosen lean decides to which side the pencil lifts, so a lean has to be
 * chosen before a lifted target is worked out. Position, angle and lean act on three different
 * objects and can change at the same time.
 */
#include "presentation/PencilController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"
#include <algorithm>
#include <cmath>

using eng::Vec2;
using eng::Vec3;

// Stops the pencil where it is without completing the move, so the callback Drop attached does not
// run.
void PencilController::KillTween() {
    if (liftDropTween.IsActive()) liftDropTween.Kill(false);
    liftDropTween.Reset();
}

eng::Tween PencilController::MoveTo(Vec3 worldPosition, float duration) {
    eng::GameObject* pivot = translationPivot.Get();
    if (!pivot) return {};
    return eng::TweenSystem::Get().Move(pivot->transform, worldPosition, duration);
}

// The rotation pivot's right axis, reversed when the lean has the other sign than the authored
// one. With an authored lean of -30, a lean of 30 lifts along the negative axis; zero counts as
// positive. Until the lean is known the axis is used as it is.
Vec2 PencilController::LiftDirection(float lean) const {
    eng::GameObject* pivot = rotationPivot.Get();
    const Vec2 right = pivot ? pivot->transform.Right().XY() : Vec2{1.0f, 0.0f};
    // A body turned over to lean left lifts to the left, away from the edge it avoids.
    return leanKnown && (lean < 0.0f) != (authoredLean < 0.0f) ? right * -1.0f : right;
}

// Reads the authored lean from the body once and builds the list of leans to try. Until body,
// camera and length are all set it returns false and changes nothing, so each later call tries
// again and the pencil works without leaning.
bool PencilController::KnowLean() {
    if (leanKnown) return true;
    eng::GameObject* b = body.Get();
    if (!b || !viewCamera || bodyLength <= 0.0f) return false;
    authoredLean = leanTarget = leanNow = BodyTurn(*b);
    leanKnown = true;
    // The authored lean and its mirror first, then turned a little further at a time either way.
    constexpr float kStep = 15.0f;
    // One correction is enough: the authored lean lies within 180 degrees and a turn adds at most
    // 12 * 15 = 180. Results lie above -180 and up to 180.
    auto wrap = [](float lean) { return lean > 180.0f ? lean - 360.0f : lean <= -180.0f ? lean + 360.0f : lean; };
    leanChoiceCount = 0;
    // Skips leans already listed, so the earlier and more preferred place stands.
    auto add = [&](float lean) {
        for (int i = 0; i < leanChoiceCount; ++i)
            if (std::abs(leanChoices[static_cast<size_t>(i)] - lean) < 0.01f) return;
        leanChoices[static_cast<size_t>(leanChoiceCount++)] = lean;
    };
    const float away = authoredLean > 0.0f ? 1.0f : -1.0f;
    // An authored lean of -30 gives -30, 30, -45, 45, -15, 15, -60, 60, 0 and so on. Each of the
    // 13 rounds adds at most four leans, 52 in all, which is the array's size; changing the loop
    // means changing that size too.
    for (int k = 0; k <= kLeanTurns; ++k) {
        for (const float turn : {away * kStep * static_cast<float>(k), -away * kStep * static_cast<float>(k)}) {
            const float lean = wrap(authoredLean + turn);
            add(lean);
            add(wrap(-lean));
        }
    }
    return true;
}

float PencilController::BodyTurn(const eng::GameObject& b) {
    // A turn by an angle about z takes the up axis to (-sin, cos), so atan2(-x, y) gives the angle
    // back: up = (-0.5, 0.866) is 30 degrees, a lean to the left.
    const Vec3 up = b.transform.localRotation * Vec3{0.0f, 1.0f, 0.0f};
    return std::atan2(-up.x, up.y) * eng::Mathf::Rad2Deg;
}

// Works out where the body would lie for a tip and lean it need not have yet, so leans can be
// tested without moving anything. The rotation pivot's present angle is added to the lean, and the
// translation pivot's x scale serves both axes, which expects a uniform scale.
void PencilController::BodyCorners(Vec2 tip, float lean, Vec2 (&corners)[4]) const {
    const eng::GameObject* rot = rotationPivot.Get();
    const eng::GameObject* pivot = translationPivot.Get();
    const Vec2 right = rot ? rot->transform.Right().XY() : Vec2{1.0f, 0.0f};
    const float a = (std::atan2(right.y, right.x) * eng::Mathf::Rad2Deg + lean) * eng::Mathf::Deg2Rad;
    const Vec2 up{-std::sin(a), std::cos(a)}, side{std::cos(a), std::sin(a)};
    const float scale = pivot ? pivot->transform.localScale.x : 1.0f;
    auto world = [&](Vec2 local) { return tip + (side * local.x + up * local.y) * scale; };
    // The whole sprite where the body has one, else the line to its far end.
    const auto* art = body ? body->GetComponent<eng::SpriteRenderer>() : nullptr;
    if (!art || !art->GetSprite()) {
        corners[0] = corners[1] = tip;
        corners[2] = corners[3] = world({0.0f, bodyLength});
        return;
    }
    const eng::Sprite& sprite = *art->GetSprite();
    // The sprite's pivot is a fraction of its size. A 2 x 8 sprite with pivot (0.5, 0) has its low
    // corner at (-1, 0) and its high one at (1, 8) from the tip.
    const Vec2 size = sprite.Size(), low{-sprite.pivot.x * size.x, -sprite.pivot.y * size.y};
    corners[0] = world(low);
    corners[1] = world(low + Vec2{size.x, 0.0f});
    corners[2] = world(low + Vec2{0.0f, size.y});
    corners[3] = world(low + size);
}

// Returns false without a camera and leaves lo and hi unset, so they may be read only after true.
bool PencilController::RoomInWorld(Vec2& lo, Vec2& hi) const {
    const eng::Camera* camera = viewCamera.Get();
    if (!camera) return false;
    Vec3 a = camera->ViewportToWorldPoint({0.0f, 0.0f, 0.0f}), b = camera->ViewportToWorldPoint({1.0f, 1.0f, 0.0f});
    if (const eng::RectTransform* r = room.Get()) {
        const eng::Rect s = r->GetScreenRect();
        a = camera->ScreenToWorldPoint({s.x, s.y, 0.0f});
        b = camera->ScreenToWorldPoint({s.x + s.width, s.y + s.height, 0.0f});
    }
    lo = a.XY();
    hi = b.XY();
    return true;
}

// Testing the four corners covers the whole body, since a rectangle that contains them contains
// everything between them. A corner exactly on the border fits.
bool PencilController::LeanFits(Vec2 tip, float lean, Vec2 lo, Vec2 hi) const {
    Vec2 corners[4];
    BodyCorners(tip, lean, corners);
    for (const Vec2 c : corners)
        if (c.x < lo.x || c.x > hi.x || c.y < lo.y || c.y > hi.y) return false;
    return true;
}

// Tries the leans preferred over the current one first, asking for 2 extra units of room, then
// keeps the current lean if it still fits, then takes the first that fits without a margin. If
// none fits, the target stays as it was. Only leanTarget changes here; the body follows in
// LateUpdate.
void PencilController::ChooseLean(Vec2 point, float liftBy) {
    // A turn away once the body would leave the room, a turn back only with room to spare,
    // so a tip that wanders along the edge does not make the pencil swing to and fro.
    constexpr float kKeepMargin = 0.0f, kBackMargin = kTurnBackRoom;
    if (!KnowLean()) return;
    const float* leans = leanChoices.data();
    const int count = leanChoiceCount;
    // The value count means the target is not in the list, and then every lean is open to the
    // first search. Exact comparison works because targets are copied from the list.
    int current = count;
    for (int i = 0; i < count; ++i)
        if (leans[i] == leanTarget) {
            current = i;
            break;
        }
    Vec2 lo, hi;
    if (!RoomInWorld(lo, hi)) return;
    auto fits = [&](float lean, float margin) {
        const Vec2 m{margin, margin};
        // Each lean is tested at the place it would lift to, since leans to opposite sides end up
        // on opposite sides of the point.
        return LeanFits(point + LiftDirection(lean) * liftBy, lean, lo + m, hi - m);
    };
    for (int i = 0; i < current; ++i) {
        if (fits(leans[i], kBackMargin)) {
            leanTarget = leans[i];
            return;
        }
    }
    if (current < count && fits(leanTarget, kKeepMargin)) return;
    for (int i = 0; i < count; ++i) {
        const float lean = leans[i];
        if (fits(lean, kKeepMargin)) {
            leanTarget = lean;
            return;
        }
    }
}

void PencilController::SetLeanNow(float lean) {
    leanNow = lean;
    // Replaces the body's whole local rotation, so a tilt about x or y would be lost.
    if (eng::GameObject* b = body.Get()) b->transform.localRotation = eng::Quaternion::FromZ(leanNow);
}

void PencilController::LateUpdate() {
    if (!KnowLean()) return;
    const Vec2 tip = GetPosition();
    const Vec3 v = viewCamera->WorldToViewportPoint({tip, 0.0f});
    if (atStart) {
        // The view may still be moving to frame the start: the side may change on the way.
        const Vec2 side = LiftDirection();
        ChooseLean(startPoint, startLift);
        // Opposite directions give a negative product: the pencil is heading for the wrong side of
        // the start, so its move is replaced by one to the new side. With no lift both sides end
        // at the same point and nothing needs redirecting.
        if (startLift > 0.0f && Vec2::Dot(side, LiftDirection()) < 0.0f) {
            KillTween();
            liftDropTween = MoveTo({startPoint + LiftDirection() * startLift, 0.0f}, kDropDuration);
        }
    } else if (v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f) {
        ChooseLean(tip); // a hidden pencil (off the view) keeps its lean
    }
    if (leanNow == leanTarget) return;
    constexpr float kTurnRate = 10.0f; // per second, of the way left
    // At 60 frames a second k is about 0.167, so a turn from -30 to 30 first goes 10 degrees to
    // -20. The cap at 1 keeps a frame longer than 0.1 seconds from overshooting.
    const float k = std::min(1.0f, GetEngine().time.deltaTime * kTurnRate);
    // The snap within 0.05 degrees makes the two values equal, which ends the easing at the check
    // above.
    SetLeanNow(std::abs(leanTarget - leanNow) < 0.05f ? leanTarget : leanNow + (leanTarget - leanNow) * k);
}

void PencilController::StopLineSound() {
    if (eng::AudioSource* s = lineSFX.Get()) s->Stop();
}

// Sends the pencil to a stage's start, lifted beside it when offset is set. A positive duration
// tweens position and angle and leaves the lean to LateUpdate; otherwise all three are set at
// once. isLifting stays true until Drop, even after the move has ended.
void PencilController::SetStartPositionAndRotation(Vec2 targetPosition, float angle, float duration, bool offset) {
    contactPaper = false;
    isDropping = false;
    isLifting = true;
    KillTween();
    // The lift direction is read before this call turns the pencil, with the
    // lean the pencil will take where it is lifted to.
    atStart = true;
    startPoint = targetPosition;
    startLift = offset ? kLiftOffset : 0.0f;
    ChooseLean(startPoint, startLift);
    if (offset) targetPosition += LiftDirection() * kLiftOffset;
    eng::GameObject* rot = rotationPivot.Get();
    if (duration > 0.0f) {
        liftDropTween = MoveTo({targetPosition, 0.0f}, duration);
        // Not stored: later movements leave the turn running.
        if (rot) eng::TweenSystem::Get().LocalRotateZ(rot->transform, angle, duration, eng::RotateMode::Shortest);
    } else {
        SetPosition(targetPosition);
        if (rot) rot->transform.localRotation = eng::Quaternion::FromZ(angle);
        if (leanKnown) SetLeanNow(leanTarget);
    }
    StopLineSound();
}

// contactPaper turns true only when the move ends, 0.3 seconds later, and the line sound starts at
// that moment.
void PencilController::Drop(Vec2 targetPosition) {
    KillTween();
    atStart = false;
    isDropping = true;
    isLifting = false;
    liftDropTween = MoveTo({targetPosition, 0.0f}, kDropDuration);
    // The callback holds a Ref and not this, because the component may be gone by the time the
    // tween completes.
    eng::Ref<PencilController> self(this);
    liftDropTween.OnComplete([self] {
        PencilController* p = self.Get();
        if (!p) return;
        p->contactPaper = true;
        p->isDropping = false;
        if (eng::AudioSource* s = p->lineSFX.Get()) s->Play();
    });
}

// Takes the point on the paper and adds the lift itself, so callers pass the same kind of position
// as to Drop.
void PencilController::Lift(Vec2 targetPosition) {
    StopLineSound();
    // A drop still under way is cancelled and never sets contactPaper.
    KillTween();
    atStart = false;
    isLifting = true;
    contactPaper = false;
    isDropping = false;
    liftDropTween = MoveTo({targetPosition + LiftDirection() * kLiftOffset, 0.0f}, kDropDuration);
}

void PencilController::Hide(float duration) {
    KillTween();
    atStart = false;
    eng::GameObject* hide = hidePoint.Get();
    // Without a hide point the pencil stays where the stopped move left it.
    if (!hide) return;
    liftDropTween = MoveTo(hide->transform.GetPosition(), duration);
}

// Does not stop a running move, which writes the same position, so it belongs after LiftDropTween
// has ended.
void PencilController::SetPosition(Vec2 position) {
    if (eng::GameObject* pivot = translationPivot.Get()) pivot->transform.SetPosition({position, 0.0f});
}

Vec2 PencilController::GetPosition() const {
    eng::GameObject* pivot = translationPivot.Get();
    return pivot ? pivot->transform.GetPosition().XY() : Vec2{};
}

// The scale also enters BodyCorners: at 1.35 the body reaches farther and may have to turn away
// from an edge sooner.
void PencilController::SetMode(DrawMode drawMode) {
    eng::GameObject* pivot = translationPivot.Get();
    if (!pivot) return;
    switch (drawMode) {
    case DrawMode::Color: pivot->transform.localScale = {kColorModeScale, kColorModeScale, kColorModeScale}; break;
    case DrawMode::Line: pivot->transform.localScale = {1.0f, 1.0f, 1.0f}; break;
    default: break;
    }
}

void PencilController::SetColor(eng::Color value) {
    color = value;
    if (eng::SpriteRenderer* tip = tipRenderer.Get()) tip->SetColor(value);
}

// The turn is not stored, so KillTween leaves it running, and lifts begun meanwhile read the
// pivot's angle of that moment.
void PencilController::SetAngle(float angle) {
    if (eng::GameObject* rot = rotationPivot.Get())
        eng::TweenSystem::Get().LocalRotateZ(rot->transform, angle, kAngleDuration, eng::RotateMode::Shortest);
}

// The flag lets this be called every frame without starting the sound afresh; it is set even when
// there is no source.
void PencilController::OnColorDrawOn() {
    if (isColorDrawSFXPlaying) return;
    if (eng::AudioSource* s = colorSFX.Get()) s->Play();
    isColorDrawSFXPlaying = true;
}

void PencilController::OnColorDrawOff() {
    if (!isColorDrawSFXPlaying) return;
    // Paused, where the line sound is stopped.
    if (eng::AudioSource* s = colorSFX.Get()) s->Pause();
    isColorDrawSFXPlaying = false;
}
