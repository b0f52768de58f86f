#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Tween.h"
#include "presentation/DrawMode.h"
#include <array>

namespace eng {
class AudioSource;
class Camera;
class GameObject;
class RectTransform;
class SpriteRenderer;
} // namespace eng

// The pencil the player sees drawing. It goes lifted to the start of each
// stage, drops onto the paper when a finger goes down, follows the drawing
// point, lifts when the finger comes up and hides between stages. Every
// movement runs through one stored tween, so the latest call decides where it
// ends. The controller reads the three contact flags to know when drawing may
// advance. The tip is expected at the translation pivot's origin.
class PencilController : public eng::Component {
public:
    static constexpr float kLiftOffset = 10.0f;   // world units along the rotation pivot's right axis
    static constexpr float kDropDuration = 0.3f;  // drop and lift
    static constexpr float kAngleDuration = 0.5f; // SetAngle
    static constexpr float kColorModeScale = 1.35f;
    static constexpr float kTurnBackRoom = 2.0f; // world units clear around a body turned away before it turns back

    // --- editor ---
    eng::Ref<eng::GameObject> translationPivot; // moved for every change of position; scaled by the draw mode
    eng::Ref<eng::GameObject> rotationPivot;    // below it: turned about z; its right axis is the lift direction
    eng::Ref<eng::GameObject> hidePoint;        // where the pencil goes when hidden
    eng::Ref<eng::SpriteRenderer> tipRenderer;
    eng::Ref<eng::AudioSource> lineSFX;
    eng::Ref<eng::AudioSource> colorSFX;
    // With both set, the body turns to another side where it would leave this
    // camera's view (near an edge), and lifts go to the side it leans to.
    eng::Ref<eng::Camera> viewCamera;
    eng::Ref<eng::GameObject> body; // under the rotation pivot, tip to eraser along its up axis
    // Where set, the part of the screen the body keeps to instead of the whole
    // view: the screen below the top bar's buttons, so the pencil never lies over them.
    eng::Ref<eng::RectTransform> room;
    float bodyLength = 0.0f;        // world units at scale 1

    void SetStartPositionAndRotation(eng::Vec2 targetPosition, float angle, float duration, bool offset);
    void Drop(eng::Vec2 targetPosition);
    void Lift(eng::Vec2 targetPosition);
    void Hide(float duration);
    // Called every frame while drawing: touches only the translation pivot.
    void SetPosition(eng::Vec2 position);
    eng::Vec2 GetPosition() const;
    void SetMode(DrawMode drawMode);
    void SetColor(eng::Color value);
    void SetAngle(float angle);
    void OnColorDrawOn();
    void OnColorDrawOff();

    // --- state, read only: changed by the calls above and their tweens ---
    eng::Color GetColor() const { return color; }
    // Drop, lift, hide or start move; inactive when none runs.
    const eng::Tween& LiftDropTween() const { return liftDropTween; }
    bool ContactPaper() const { return contactPaper; } // down on the paper: line drawing advances only then
    bool IsDropping() const { return isDropping; }
    bool IsLifting() const { return isLifting; }
    bool IsColorDrawSFXPlaying() const { return isColorDrawSFXPlaying; }
    // The body's turn under the rotation pivot it is heading for (degrees).
    float LeanTarget() const { return leanTarget; }
    // The turn it has now.
    float Lean() const { return leanNow; }

    void LateUpdate() override;

private:
    void KillTween();
    eng::Tween MoveTo(eng::Vec3 worldPosition, float duration);
    eng::Vec2 LiftDirection() const { return LiftDirection(leanTarget); }
    eng::Vec2 LiftDirection(float lean) const;
    void StopLineSound();
    bool KnowLean();
    static float BodyTurn(const eng::GameObject& body);
    // The body's outline in the world for a tip and a lean: its sprite's quad, or the line to its far end.
    void BodyCorners(eng::Vec2 tip, float lean, eng::Vec2 (&corners)[4]) const;
    // The room's (or the view's) corners in the world, as the camera shows it now.
    bool RoomInWorld(eng::Vec2& lo, eng::Vec2& hi) const;
    bool LeanFits(eng::Vec2 tip, float lean, eng::Vec2 lo, eng::Vec2 hi) const;
    // Picks the lean for a tip at point, or lifted by liftBy from it to the side each lean lifts to.
    void ChooseLean(eng::Vec2 point, float liftBy = 0.0f);
    void SetLeanNow(float lean);

    eng::Color color{};
    eng::Tween liftDropTween;
    bool contactPaper = false;
    bool isDropping = false;
    bool isLifting = false;
    bool isColorDrawSFXPlaying = false;
    // Sent to a start and not yet dropped, lifted or hidden: the lean is chosen
    // for the start point with the lift each lean takes, so the pencil goes to
    // the side its body leans to.
    bool atStart = false;
    eng::Vec2 startPoint{};
    float startLift = 0.0f;
    bool leanKnown = false;
    // The leans tried, in order of preference, made once the authored lean is known.
    static constexpr int kLeanTurns = 12;
    std::array<float, 4 * kLeanTurns + 4> leanChoices{};
    int leanChoiceCount = 0;
    float authoredLean = 0.0f;
    float leanTarget = 0.0f;
    float leanNow = 0.0f;
};
