#include "presentation/PencilController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenSystem.h"
#include <algorithm>
#include <cmath>

using eng::Vec2;
using eng::Vec3;

void PencilController::KillTween() {
    if (liftDropTween.IsActive()) liftDropTween.Kill(false);
    liftDropTween.Reset();
}

eng::Tween PencilController::MoveTo(Vec3 worldPosition, float duration) {
    eng::GameObject* pivot = translationPivot.Get();
    if (!pivot) return {};
    return eng::TweenSystem::Get().Move(pivot->transform, worldPosition, duration);
}

Vec2 PencilController::LiftDirection() const {
    eng::GameObject* pivot = rotationPivot.Get();
    const Vec2 right = pivot ? pivot->transform.Right().XY() : Vec2{1.0f, 0.0f};
    // A body turned over to lean left lifts to the left, away from the edge it avoids.
    return leanKnown && (leanTarget < 0.0f) != (authoredLean < 0.0f) ? right * -1.0f : right;
}

bool PencilController::KnowLean() {
    if (leanKnown) return true;
    eng::GameObject* b = body.Get();
    if (!b || !viewCamera || bodyLength <= 0.0f) return false;
    const Vec3 up = b->transform.localRotation * Vec3{0.0f, 1.0f, 0.0f};
    authoredLean = std::atan2(-up.x, up.y) * eng::Mathf::Rad2Deg;
    leanTarget = leanNow = authoredLean;
    leanKnown = true;
    return true;
}

bool PencilController::LeanFits(Vec2 tip, float lean, float margin) const {
    const eng::Camera* camera = viewCamera.Get();
    const eng::GameObject* rot = rotationPivot.Get();
    const eng::GameObject* pivot = translationPivot.Get();
    if (!camera || !rot || !pivot) return true;
    const Vec2 right = rot->transform.Right().XY();
    const float a = (std::atan2(right.y, right.x) * eng::Mathf::Rad2Deg + lean) * eng::Mathf::Deg2Rad;
    const Vec2 up{-std::sin(a), std::cos(a)};
    const Vec2 end = tip + up * (bodyLength * pivot->transform.localScale.x);
    const Vec3 v = camera->WorldToViewportPoint({end, 0.0f});
    return v.x >= margin && v.x <= 1.0f - margin && v.y >= margin && v.y <= 1.0f - margin;
}

void PencilController::ChooseLean(Vec2 tip) {
    // Margins of the view: a turn away needs the edge near, a turn back a good deal of room,
    // so a tip that wanders along the edge does not make the pencil swing to and fro.
    constexpr float kKeepMargin = 0.02f, kBackMargin = 0.08f;
    if (!KnowLean()) return;
    if (leanTarget != authoredLean && LeanFits(tip, authoredLean, kBackMargin)) {
        leanTarget = authoredLean;
        return;
    }
    if (LeanFits(tip, leanTarget, kKeepMargin)) return;
    // The authored lean and its mirror first, then lying flatter, then pointing up.
    const float a = authoredLean;
    for (const float lean : {a, -a, a - 60.0f, 60.0f - a, a - 120.0f, 120.0f - a}) {
        if (LeanFits(tip, lean, kKeepMargin)) {
            leanTarget = lean;
            return;
        }
    }
}

void PencilController::LateUpdate() {
    if (!KnowLean()) return;
    const Vec2 tip = GetPosition();
    const Vec3 v = viewCamera->WorldToViewportPoint({tip, 0.0f});
    // A hidden pencil (off the view) keeps its lean.
    if (v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f) ChooseLean(tip);
    if (leanNow == leanTarget) return;
    constexpr float kTurnRate = 10.0f; // per second, of the way left
    const float k = std::min(1.0f, GetEngine().time.deltaTime * kTurnRate);
    leanNow = std::abs(leanTarget - leanNow) < 0.05f ? leanTarget : leanNow + (leanTarget - leanNow) * k;
    if (eng::GameObject* b = body.Get()) b->transform.localRotation = eng::Quaternion::FromZ(leanNow);
}

void PencilController::StopLineSound() {
    if (eng::AudioSource* s = lineSFX.Get()) s->Stop();
}

void PencilController::SetStartPositionAndRotation(Vec2 targetPosition, float angle, float duration, bool offset) {
    contactPaper = false;
    isDropping = false;
    isLifting = true;
    KillTween();
    // The lift direction is read before this call turns the pencil, with the
    // lean the pencil will take at its new place.
    ChooseLean(targetPosition);
    if (offset) targetPosition += LiftDirection() * kLiftOffset;
    eng::GameObject* rot = rotationPivot.Get();
    if (duration > 0.0f) {
        liftDropTween = MoveTo({targetPosition, 0.0f}, duration);
        // Not stored: later movements leave the turn running.
        if (rot) eng::TweenSystem::Get().LocalRotateZ(rot->transform, angle, duration, eng::RotateMode::Shortest);
    } else {
        SetPosition(targetPosition);
        if (rot) rot->transform.localRotation = eng::Quaternion::FromZ(angle);
    }
    StopLineSound();
}

void PencilController::Drop(Vec2 targetPosition) {
    KillTween();
    isDropping = true;
    isLifting = false;
    liftDropTween = MoveTo({targetPosition, 0.0f}, kDropDuration);
    eng::Ref<PencilController> self(this);
    liftDropTween.OnComplete([self] {
        PencilController* p = self.Get();
        if (!p) return;
        p->contactPaper = true;
        p->isDropping = false;
        if (eng::AudioSource* s = p->lineSFX.Get()) s->Play();
    });
}

void PencilController::Lift(Vec2 targetPosition) {
    StopLineSound();
    // A drop still under way is cancelled and never sets contactPaper.
    KillTween();
    isLifting = true;
    contactPaper = false;
    isDropping = false;
    liftDropTween = MoveTo({targetPosition + LiftDirection() * kLiftOffset, 0.0f}, kDropDuration);
}

void PencilController::Hide(float duration) {
    KillTween();
    eng::GameObject* hide = hidePoint.Get();
    if (!hide) return;
    liftDropTween = MoveTo(hide->transform.GetPosition(), duration);
}

void PencilController::SetPosition(Vec2 position) {
    if (eng::GameObject* pivot = translationPivot.Get()) pivot->transform.SetPosition({position, 0.0f});
}

Vec2 PencilController::GetPosition() const {
    eng::GameObject* pivot = translationPivot.Get();
    return pivot ? pivot->transform.GetPosition().XY() : Vec2{};
}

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

void PencilController::SetAngle(float angle) {
    if (eng::GameObject* rot = rotationPivot.Get())
        eng::TweenSystem::Get().LocalRotateZ(rot->transform, angle, kAngleDuration, eng::RotateMode::Shortest);
}

void PencilController::OnColorDrawOn() {
    if (isColorDrawSFXPlaying) return;
    if (eng::AudioSource* s = colorSFX.Get()) s->Play();
    isColorDrawSFXPlaying = true;
}

void PencilController::OnColorDrawOff() {
    if (!isColorDrawSFXPlaying) return;
    if (eng::AudioSource* s = colorSFX.Get()) s->Pause();
    isColorDrawSFXPlaying = false;
}
