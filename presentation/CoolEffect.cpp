/*
 * Shows one praise word per Play at the given place and a random tilt, with its animation and, for
 * outlines, the firework and tail. Play first makes every picture still owed, while Update makes
 * one a frame, both through MakeNextPicture. currentWordIndex carries the turn from one Play to
 * the next.
 */
#include "presentation/CoolEffect.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Random.h"
#include "engine/effects/AnimationPlayer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

bool CoolEffect::MakeNextPicture() {
    // The list's size is the next picture's index, so sprites already in it count towards
    // pictureCount.
    if (!makePicture || coolWorldSprites.size() >= pictureCount) return false;
    coolWorldSprites.push_back(makePicture(coolWorldSprites.size()));
    return true;
}

void CoolEffect::Update() {
    // The first frame is the one everybody waits for; leave it alone.
    if (firstFrameSeen) MakeNextPicture();
    firstFrameSeen = true;
}

void CoolEffect::Play(eng::Vec3 position, bool useForLine) {
    while (MakeNextPicture()) {}
    transform().localPosition = position;
    transform().localRotation = eng::Quaternion::FromZ(eng::Random::RangeF(kMinTurn, kMaxTurn));
    if (useForLine) {
        if (eng::ParticleSystem* p = pfxFirework.Get()) p->Play(true);
        if (eng::ParticleSystem* p = pfxWordTail.Get()) p->Play(true);
    }
    if (eng::AnimationPlayer* a = animation.Get()) a->Play();
    eng::SpriteRenderer* word = wordRenderer.Get();
    // Leaving here keeps the modulo below from dividing by zero.
    if (coolWorldSprites.empty()) {
        if (word) word->SetSprite(nullptr);
        return;
    }
    if (currentWordIndex < 0 || currentWordIndex >= static_cast<int>(coolWorldSprites.size())) currentWordIndex = 0;
    if (word) word->SetSprite(coolWorldSprites[static_cast<size_t>(currentWordIndex)]);
    currentWordIndex = (currentWordIndex + 1) % static_cast<int>(coolWorldSprites.size());
}
