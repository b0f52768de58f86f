/*
 * Builds the praise effect's object tree and wires it to a CoolEffect, which later plays it.
 * Create sets up the root with its clip player, the word, and three particle systems made through
 * Particles. The word's height scales the rise and the tail, while the firework radius scales the
 * burst and its glitter. The curves from PopUpClip address the word as "Word", so the child object
 * must keep that name.
 */
#include "presentation/CoolEffectFactory.h"
#include "engine/effects/AnimationClip.h"
#include "engine/effects/AnimationPlayer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "presentation/CoolEffect.h"

using eng::AnimationCurve;
using eng::Color;
using eng::Keyframe;

namespace {

eng::ParticleSystem* Particles(eng::GameObject* parent, const char* name, int layer, int sortingOrder) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->layer = layer;
    auto* ps = go->AddComponent<eng::ParticleSystem>();
    // World space leaves emitted particles where they are while their emitter moves; the tail
    // depends on this, since it hangs under the rising word.
    ps->simulationSpace = eng::ParticleSimulationSpace::World;
    if (auto* r = go->GetComponent<eng::MeshRenderer>()) r->sortingOrder = sortingOrder;
    return ps;
}

} // namespace

std::shared_ptr<eng::AnimationClip> CoolEffectFactory::PopUpClip(float rise) {
    auto clip = std::make_shared<eng::AnimationClip>();
    clip->name = "PopUp";
    clip->wrapMode = eng::AnimationWrap::Once;
    // The scale shoots to 1.25 at 0.18 s, dips to 0.94, then rests at 1 from 0.4 to 1.0 s before
    // shrinking during the fade.
    clip->SetCurve("Word", eng::AnimatedProperty::Scale,
                   AnimationCurve{Keyframe{0.0f, 0.0f, 0.0f, 9.0f}, Keyframe{0.18f, 1.25f, 0.0f, 0.0f},
                                  Keyframe{0.3f, 0.94f, 0.0f, 0.0f}, Keyframe{0.4f, 1.0f, 0.0f, 0.0f},
                                  Keyframe{1.0f, 1.0f, 0.0f, 0.0f}, Keyframe{1.3f, 0.85f, 0.0f, 0.0f}});
    // A word 10 units high gets a rise of 5: it is 2.25 up at 0.4 s and 5 at 1.3 s, just as the
    // opacity reaches zero.
    clip->SetCurve("Word", eng::AnimatedProperty::PositionY,
                   AnimationCurve{Keyframe{0.0f, 0.0f, 0.0f, rise * 2.0f}, Keyframe{0.4f, rise * 0.45f, rise, rise},
                                  Keyframe{1.3f, rise, 0.0f, 0.0f}});
    clip->SetCurve("Word", eng::AnimatedProperty::Opacity,
                   AnimationCurve{Keyframe{0.0f, 0.0f, 0.0f, 0.0f}, Keyframe{0.08f, 1.0f, 0.0f, 0.0f},
                                  Keyframe{0.95f, 1.0f, 0.0f, 0.0f}, Keyframe{1.3f, 0.0f, 0.0f, 0.0f}});
    return clip;
}

CoolEffect* CoolEffectFactory::Create(eng::GameObject* parent, const Settings& s) {
    eng::GameObject* root = eng::GameObject::Create("CoolEffect", parent);
    root->layer = s.layer;
    auto* effect = root->AddComponent<CoolEffect>();
    auto* player = root->AddComponent<eng::AnimationPlayer>();
    const float h = s.style.worldHeight;
    player->clip = PopUpClip(h * 0.5f);
    effect->animation = player;

    eng::GameObject* word = eng::GameObject::Create("Word", root);
    word->layer = s.layer;
    // Zero scale and zero alpha match the clip's first keys, so the word neither shows before the
    // first Play nor jumps when it starts.
    word->transform.localScale = {0.0f, 0.0f, 0.0f};
    auto* wordRenderer = word->AddComponent<eng::SpriteRenderer>();
    wordRenderer->sortingOrder = s.sortingOrder;
    wordRenderer->SetColor(Color::White().WithAlpha(0.0f));
    effect->wordRenderer = wordRenderer;
    effect->coolWorldSprites = PraiseWordSprites::Create(s.words, s.style);

    // Sparkles shed by the word as it rises.
    eng::ParticleSystem* tail = Particles(word, "WordTail", s.layer, s.sortingOrder - 1);
    tail->duration = 0.7f;
    // At 45 a second and 0.7 s of life at most, about 32 sparkles live at once, well within the
    // cap of 64.
    tail->rateOverTime = 45.0f;
    tail->maxParticles = 64;
    tail->shape = eng::ParticleEmitShape::Line;
    tail->shapeRadius = h * 1.2f;
    tail->shapeAngle = 35.0f;
    tail->transform().localRotation = eng::Quaternion::FromZ(180.0f); // shed downwards
    tail->transform().localPosition = {0.0f, -h * 0.35f, 0.0f};
    tail->startSpeed = {h * 0.2f, h * 0.6f};
    tail->startLifetime = {0.35f, 0.7f};
    tail->startSize = {h * 0.12f, h * 0.22f};
    tail->startColor = {1.0f, 0.95f, 0.6f, 1.0f};
    tail->startColorB = {1.0f, 0.75f, 0.35f, 1.0f};
    tail->sizeOverLifetime = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.1f);
    tail->colorOverLifetime = eng::ColorGradient::FadeOut(Color::White(), 0.4f);
    effect->pfxWordTail = tail;

    const float r = s.fireworkRadius;
    eng::ParticleSystem* firework = Particles(root, "Firework", s.layer, s.sortingOrder - 2);
    firework->duration = 0.2f;
    firework->maxParticles = 48;
    firework->bursts = {{0.0f, 40}};
    firework->shape = eng::ParticleEmitShape::Circle;
    // Speed over drag gives a rough reach: with r at 16, 38.4 / 2.6 is about 15 units and 54.4 /
    // 2.6 about 21, before gravity and lifetime.
    firework->startSpeed = {r * 2.4f, r * 3.4f};
    firework->drag = 2.6f;
    firework->gravity = {0.0f, -r * 0.8f, 0.0f};
    firework->startLifetime = {0.6f, 1.0f};
    firework->startSize = {r * 0.12f, r * 0.2f};
    firework->startColor = {1.0f, 0.85f, 0.3f, 1.0f};
    firework->startColorB = {1.0f, 0.45f, 0.35f, 1.0f};
    firework->sizeOverLifetime = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.2f);
    firework->colorOverLifetime =
        eng::ColorGradient{{0.0f, Color::White()}, {0.6f, Color::White()}, {1.0f, Color::White().WithAlpha(0.0f)}};
    effect->pfxFirework = firework;

    // The effect keeps no reference to the glitter; its place under the firework is what ties it
    // to the burst.
    eng::ParticleSystem* glitter = Particles(&firework->gameObject(), "Glitter", s.layer, s.sortingOrder - 3);
    glitter->duration = 0.2f;
    glitter->maxParticles = 32;
    // The glitter bursts 0.05 s in, within its 0.2 s duration, and can outlast the sparks, living
    // up to 1.4 s against 1.0 s.
    glitter->bursts = {{0.05f, 26}};
    glitter->shape = eng::ParticleEmitShape::Circle;
    glitter->startSpeed = {r * 1.0f, r * 2.2f};
    glitter->drag = 1.8f;
    glitter->gravity = {0.0f, -r * 0.5f, 0.0f};
    glitter->startLifetime = {0.9f, 1.4f};
    glitter->startSize = {r * 0.08f, r * 0.13f};
    glitter->startColor = {0.55f, 0.85f, 1.0f, 1.0f};
    glitter->startColorB = {1.0f, 0.6f, 0.85f, 1.0f};
    glitter->angularVelocity = {-180.0f, 180.0f};
    glitter->colorOverLifetime = eng::ColorGradient::FadeOut(Color::White(), 0.5f);
    return effect;
}
