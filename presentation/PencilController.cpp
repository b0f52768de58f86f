#include "presentation/PencilController.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenSystem.h"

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
    return pivot ? pivot->transform.Right().XY() : Vec2{1.0f, 0.0f};
}

void PencilController::StopLineSound() {
    if (eng::AudioSource* s = lineSFX.Get()) s->Stop();
}

void PencilController::SetStartPositionAndRotation(Vec2 targetPosition, float angle, float duration, bool offset) {
    contactPaper = false;
    isDropping = false;
    isLifting = true;
    KillTween();
    // The lift direction is read before this call turns the pencil.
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
