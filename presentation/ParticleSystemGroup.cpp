/*
 * Passes each call on to the listed particle systems that still exist, children included; Stop and
 * Clear differ only in what happens to particles already alive.
 */
#include "presentation/ParticleSystemGroup.h"
#include "engine/effects/ParticleSystem.h"

void ParticleSystemGroup::Play() {
    for (const auto& s : systems)
        if (eng::ParticleSystem* p = s.Get()) p->Play(true);
}

void ParticleSystemGroup::Stop() {
    for (const auto& s : systems)
        if (eng::ParticleSystem* p = s.Get()) p->Stop(true, eng::ParticleStopBehavior::StopEmitting);
}

void ParticleSystemGroup::Clear() {
    for (const auto& s : systems)
        if (eng::ParticleSystem* p = s.Get()) p->Stop(true, eng::ParticleStopBehavior::StopEmittingAndClear);
}
