#pragma once
#include "engine/core/Color.h"
#include "engine/core/Random.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/effects/ColorGradient.h"
#include "engine/scene/Component.h"
#include "engine/tween/AnimationCurve.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Material;
class Mesh;
class Texture2D;

// Local: particles move with the emitter. World: once emitted they stay where
// they are in the world, whatever the emitter does next.
enum class ParticleSimulationSpace { Local, World };
// Cone: directions within shapeAngle of the emitter's up axis, starting in a
// disc of shapeRadius. Circle: any direction, same disc. Line: cone directions,
// starting anywhere on the emitter's x axis within ±shapeRadius.
enum class ParticleEmitShape { Cone, Circle, Line };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct Particle {
    Vec3 position{}; // in the simulation space
    Vec3 velocity{};
    Color startColor{};
    float startSize = 1.0f;
    float rotation = 0.0f;        // degrees about z
    float angularVelocity = 0.0f; // degrees per second
    float age = 0.0f;
    float lifetime = 1.0f;
};

// A small 2D particle system drawn as camera-facing quads (the xy plane) through
// the MeshFilter and MeshRenderer of its object, which Awake adds when missing.
// Particles live in a pool of maxParticles made when the system wakes or first
// plays: stepping and drawing allocate nothing. Emission runs in cycles of
// `duration` seconds (rate plus timed bursts), repeated while looping; stopping
// ends emission and lets live particles finish their lives.
class ParticleSystem : public Component {
public:
    // A value picked uniformly between min and max for each particle.
    struct Range {
        float min = 0.0f;
        float max = 0.0f;
        constexpr Range() = default;
        constexpr Range(float value) : min(value), max(value) {}
        constexpr Range(float lo, float hi) : min(lo), max(hi) {}
        float Pick(Random& random) const { return min + (max - min) * random.NextFloat(); }
    };
    struct Burst {
        float time = 0.0f; // seconds into the cycle
        int count = 0;
    };

    // --- main ---
    float duration = 1.0f;
    bool looping = false;
    bool playOnAwake = false;
    float startDelay = 0.0f;
    Range startLifetime{1.0f};
    Range startSpeed{5.0f};
    Range startSize{1.0f};
    Range startRotation{0.0f};   // degrees
    Range angularVelocity{0.0f}; // degrees per second
    float aspectRatio = 1.0f;    // each quad's height over its width
    // Each particle takes a random blend of the two.
    Color startColor = Color::White();
    Color startColorB = Color::White();
    Vec3 gravity{};    // world units per second squared, world axes
    float drag = 0.0f; // share of the speed lost per second
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    int maxParticles = 200; // pool size, read when the pool is made
    bool useUnscaledTime = false;
    uint32_t randomSeed = 0; // 0: a fresh seed from the shared generator at each Play

    // --- emission ---
    float rateOverTime = 0.0f; // particles per second while emitting
    std::vector<Burst> bursts;

    // --- shape ---
    ParticleEmitShape shape = ParticleEmitShape::Cone;
    float shapeAngle = 25.0f; // cone half-angle, degrees
    float shapeRadius = 0.0f; // start spread about the emitter (see the shapes)
    Vec3 randomVelocity{};    // plus a velocity picked in the box of ± these

    // --- over lifetime (normalised age 0..1) ---
    ColorGradient colorOverLifetime; // multiplies the start colour; empty: unchanged
    AnimationCurve sizeOverLifetime; // multiplies the start size; empty: unchanged

    // Starts a new emission cycle from its beginning; live particles stay.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // Emits count particles now, playing or not (as many as the pool holds).
    void Emit(int count);

    // Between Play and Stop, or until a finished cycle's last particle dies.
    bool isPlaying() const { return playing; }
    bool isEmitting() const { return emitting; }
    // Playing or with live particles.
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return count; }
    int Capacity() const { return static_cast<int>(pool.size()); }
    const Particle& GetParticle(int i) const { return pool[static_cast<size_t>(i)]; }
    // Seconds played into the current cycle.
    float CycleTime() const { return cycleTime; }
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh; }

    // Advances the simulation by dt (the late step does so each frame) and
    // rebuilds the quads.
    void Simulate(float dt);

    // "Sprite" material over a soft round white texture, shared.
    static std::shared_ptr<Material> DefaultMaterial();
    static std::shared_ptr<Texture2D> SoftDotTexture();

    void Awake() override;
    void LateUpdate() override;

private:
    void EnsurePool();
    void StepParticles(float dt);
    void StepEmission(float dt);
    void FireBursts(float from, float to);
    void EmitOne();
    void BuildMesh();

    std::vector<Particle> pool;
    int count = 0;
    std::vector<Vec3> vertices;
    std::vector<Color> colors;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    std::shared_ptr<Mesh> mesh;
    int meshCount = -1; // particles in the mesh as last built
    Random random;
    float cycleTime = 0.0f;
    float lastBurstTime = -1.0f; // bursts fire when their time lies in (last, now]
    float delayLeft = 0.0f;
    float rateCarry = 0.0f;
    bool playing = false;
    bool emitting = false;
};

} // namespace eng
