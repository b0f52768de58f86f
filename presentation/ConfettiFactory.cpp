/*
 * Builds a confetti effect under the camera: two showers from above the view and four cannon
 * bursts from its lower corners. Pieces sets up what they share, then Shower and Cannon add shape,
 * timing and speed. Lengths and speeds are multiples of R, the same reference size that is handed
 * to the root's ViewScaler, so the proportions between them hold together. The second system of
 * each pair is a child of the first and takes its place and direction from it.
 */
#include "presentation/ConfettiFactory.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "presentation/ParticleSystemGroup.h"
#include "presentation/ProceduralArt.h"
#include "presentation/ViewScaler.h"
#include <memory>

using eng::Color;

namespace {

constexpr float R = ConfettiFactory::kReferenceSize;

// Built on the first call and then shared by all the systems, so a change to it would show in each
// of them.
std::shared_ptr<eng::Material> PaperMaterial() {
    static std::shared_ptr<eng::Material> m = [] {
        auto mat = std::make_shared<eng::Material>("Sprite", "Confetti");
        mat->SetTexture("_MainTex", ProceduralArt::WhiteTexture());
        return mat;
    }();
    return m;
}

// Paper pieces tumbling under gravity, simulated in the scaled frame.
eng::ParticleSystem* Pieces(eng::GameObject* parent, const char* name, const ConfettiFactory::Settings& s, Color a,
                            Color b) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->layer = s.layer;
    auto* ps = go->AddComponent<eng::ParticleSystem>();
    if (auto* r = go->GetComponent<eng::MeshRenderer>()) {
        r->SetSharedMaterial(PaperMaterial());
        r->sortingOrder = s.sortingOrder;
    }
    // Local space ties pieces in flight to the root under the camera, so they are not left behind
    // when the camera moves.
    ps->simulationSpace = eng::ParticleSimulationSpace::Local;
    ps->startColor = a;
    ps->startColorB = b;
    ps->startSize = {R * 0.028f, R * 0.045f};
    ps->aspectRatio = 0.55f;
    ps->startRotation = {0.0f, 360.0f};
    ps->angularVelocity = {-420.0f, 420.0f};
    ps->gravity = {0.0f, -R * 0.9f, 0.0f};
    ps->drag = 0.9f;
    ps->colorOverLifetime = eng::ColorGradient::FadeOut(Color::White(), 0.8f);
    return ps;
}

// Falls from a line above the view for the shower's time.
eng::ParticleSystem* Shower(eng::GameObject* parent, const char* name, const ConfettiFactory::Settings& s, float rate,
                            Color a, Color b) {
    eng::ParticleSystem* ps = Pieces(parent, name, s, a, b);
    ps->shape = eng::ParticleEmitShape::Line;
    ps->shapeRadius = R * 0.75f;
    ps->shapeAngle = 20.0f;
    ps->duration = s.showerSeconds;
    ps->rateOverTime = rate;
    // A rate of 70 allows about 260 pieces, while at most 70 * 3.5 = 245 are alive at once, so the
    // cap does not thin the shower.
    ps->maxParticles = static_cast<int>(rate * 3.6f) + 8; // rate x the longest life
    ps->startSpeed = {R * 0.1f, R * 0.4f};
    ps->startLifetime = {2.5f, 3.5f};
    return ps;
}

// One burst up and inwards from a lower corner of the view (side -1 or 1), or,
// for side 0, from its parent cannon's spot.
eng::ParticleSystem* Cannon(eng::GameObject* parent, const char* name, float side, const ConfettiFactory::Settings& s,
                            Color a, Color b) {
    eng::ParticleSystem* ps = Pieces(parent, name, s, a, b);
    // Side -1 gives x = -0.62 R and y = -1.05 R, the lower left. Side 0 gives zero for both, so a
    // child sits exactly on its parent cannon.
    ps->transform().localPosition = {side * R * 0.62f, side == 0.0f ? 0.0f : -R * 1.05f, 0.0f};
    // The left cannon turns by -24 degrees, which tips its upward aim towards the middle, and the
    // right one mirrors it. Side 0 adds no turn to the parent's.
    ps->transform().localRotation = eng::Quaternion::FromZ(side * 24.0f);
    ps->duration = 0.3f;
    // Room for the whole burst, with a few to spare.
    ps->maxParticles = s.piecesPerCannon + 8;
    ps->bursts = {{0.0f, s.piecesPerCannon}};
    ps->shapeAngle = 16.0f;
    ps->startSpeed = {R * 2.6f, R * 3.4f};
    ps->startLifetime = {2.2f, 3.2f};
    return ps;
}

} // namespace

// The root is created as a child of the camera's object, so it follows the camera. The caller gets
// the group component on that root.
ParticleSystemGroup* ConfettiFactory::Create(eng::Camera& camera, const Settings& s) {
    eng::GameObject* root = eng::GameObject::Create("Confetti", &camera.gameObject());
    root->layer = s.layer;
    auto* scaler = root->AddComponent<ViewScaler>();
    scaler->camera = &camera;
    scaler->referenceSize = kReferenceSize;
    auto* group = root->AddComponent<ParticleSystemGroup>();

    eng::ParticleSystem* shower =
        Shower(root, "Shower", s, 70.0f, {1.0f, 0.84f, 0.2f, 1.0f}, {1.0f, 0.55f, 0.2f, 1.0f});
    // Just above the view's top edge, so that pieces drift into sight rather than appear in it.
    shower->transform().localPosition = {0.0f, R * 1.08f, 0.0f};
    shower->transform().localRotation = eng::Quaternion::FromZ(180.0f); // falls
    // Needs no placing of its own: as a child of the first shower it inherits the position and the
    // half turn.
    Shower(&shower->gameObject(), "ShowerPink", s, 50.0f, {1.0f, 0.45f, 0.65f, 1.0f}, {0.75f, 0.35f, 0.95f, 1.0f});

    eng::ParticleSystem* left =
        Cannon(root, "CannonLeft", -1.0f, s, {0.25f, 0.6f, 1.0f, 1.0f}, {0.3f, 0.9f, 0.85f, 1.0f});
    Cannon(&left->gameObject(), "CannonLeftGreen", 0.0f, s, {0.45f, 0.85f, 0.3f, 1.0f}, {0.95f, 0.9f, 0.3f, 1.0f});
    eng::ParticleSystem* right =
        Cannon(root, "CannonRight", 1.0f, s, {1.0f, 0.35f, 0.35f, 1.0f}, {1.0f, 0.65f, 0.25f, 1.0f});
    Cannon(&right->gameObject(), "CannonRightBlue", 0.0f, s, {0.4f, 0.5f, 1.0f, 1.0f}, {0.9f, 0.5f, 1.0f, 1.0f});

    // Lists only the three parents; the pink shower and the two second cannons hang below them as
    // children.
    group->systems = {shower, left, right};
    return group;
}
