#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <vector>

namespace eng {
class ParticleSystem;
}

// Starts or stops a set of particle effects together (the win confetti),
// each with its child effects, in array order.
class ParticleSystemGroup : public eng::Component {
public:
    std::vector<eng::Ref<eng::ParticleSystem>> systems;

    void Play();
    // Ends emission; live particles finish their lives.
    void Stop();
    // Ends emission and removes every live particle at once.
    void Clear();
};
