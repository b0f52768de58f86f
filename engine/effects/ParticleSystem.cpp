/*
 * Simulates a pool of particles and turns the live ones into one mesh of quads. The late step runs
 * Simulate, which ages and moves particles, emits new ones, then rebuilds the mesh. Live particles
 * fill the front of the pool, from 0 to count - 1, so emitting appends, a death moves the last one
 * into the gap, and clearing just sets count to 0. Play, Stop and Clear change this state, on
 * child objects too if asked, and the quads follow at the next Simulate.
 */
#include "engine/effects/ParticleSystem.h"
#include "engine/core/Mathf.h"
#include "engine/core/Matrix4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include <algorithm>
#include <cmath>
#include <span>

namespace eng {

namespace {

// Shortest cycle; keeps a looping system with no duration from spinning.
constexpr float kMinCycle = 0.01f;
// Frame times summed in floats fall a hair short of a lifetime or a cycle's end.
constexpr float kTimeSlack = 1e-5f;

template <class F>
void ForEachSystem(GameObject& object, bool withChildren, F&& f) {
    if (ParticleSystem* ps = object.GetComponent<ParticleSystem>()) f(*ps);
    if (!withChildren) return;
    for (size_t i = 0; i < object.ChildCount(); ++i) ForEachSystem(*object.GetChild(i), true, f);
}

// Asks each system about itself alone, since the walk over the children happens here; the first
// live one ends the search.
bool AnyAlive(const GameObject& object) {
    if (const ParticleSystem* ps = object.GetComponent<ParticleSystem>())
        if (ps->IsAlive(false)) return true;
    for (size_t i = 0; i < object.ChildCount(); ++i)
        if (AnyAlive(*object.GetChild(i))) return true;
    return false;
}

// Inverse of an affine matrix (rotation, scale, translation).
Matrix4 InverseAffine(const Matrix4& m) {
    const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    const float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    const float g = m.At(2, 0), h = m.At(2, 1), k = m.At(2, 2);
    const float A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    Matrix4 r;
    // A matrix that flattens space, such as one with a zero scale, has no inverse, and the result
    // is then a default Matrix4.
    if (std::fabs(det) < 1e-12f) return r;
    const float s = 1.0f / det;
    r.At(0, 0) = A * s;
    r.At(0, 1) = -(b * k - c * h) * s;
    r.At(0, 2) = (b * f - c * e) * s;
    r.At(1, 0) = B * s;
    r.At(1, 1) = (a * k - c * g) * s;
    r.At(1, 2) = -(a * f - c * d) * s;
    r.At(2, 0) = C * s;
    r.At(2, 1) = -(a * h - b * g) * s;
    r.At(2, 2) = (a * e - b * d) * s;
    const Vec3 t{m.At(0, 3), m.At(1, 3), m.At(2, 3)};
    // The inverse translation is the old one taken through the inverted 3x3 part and negated:
    // scale 2 with translation 6 gives 0.5 and -3, so 10 goes back to 2.
    for (int row = 0; row < 3; ++row) r.At(row, 3) = -(r.At(row, 0) * t.x + r.At(row, 1) * t.y + r.At(row, 2) * t.z);
    return r;
}

} // namespace

std::shared_ptr<Texture2D> ParticleSystem::SoftDotTexture() {
    static std::shared_ptr<Texture2D> tex = ProceduralTextures::SoftBrush(32, 0.55f);
    return tex;
}

std::shared_ptr<Material> ParticleSystem::DefaultMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat = std::make_shared<Material>("Sprite", "Particle Default");
        mat->SetTexture("_MainTex", SoftDotTexture());
        return mat;
    }();
    return m;
}

// The mesh has to exist before EnsurePool, which sizes its storage, and the pool before Play. A
// material already set on the renderer is kept.
void ParticleSystem::Awake() {
    mesh = std::make_shared<Mesh>();
    mesh->MarkDynamic();
    MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
    if (!filter) filter = gameObject().AddComponent<MeshFilter>();
    if (filter) filter->mesh = mesh;
    MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>();
    if (!renderer) renderer = gameObject().AddComponent<MeshRenderer>();
    if (renderer && !renderer->GetSharedMaterial()) renderer->SetSharedMaterial(DefaultMaterial());
    meshCount = -1;
    EnsurePool();
    if (playOnAwake) Play(false);
}

void ParticleSystem::EnsurePool() {
    const size_t cap = static_cast<size_t>(std::max(maxParticles, 0));
    // Awake, Play, Emit and Simulate all come through here, so the usual case is just this size
    // check.
    if (pool.size() == cap && vertices.size() == cap * 4) return;
    pool.assign(cap, Particle{});
    count = std::min(count, static_cast<int>(cap));
    vertices.assign(cap * 4, Vec3{});
    colors.assign(cap * 4, Color{});
    uvs.resize(cap * 4);
    indices.resize(cap * 6);
    for (size_t i = 0; i < cap; ++i) {
        uvs[i * 4 + 0] = {0.0f, 0.0f};
        uvs[i * 4 + 1] = {0.0f, 1.0f};
        uvs[i * 4 + 2] = {1.0f, 1.0f};
        uvs[i * 4 + 3] = {1.0f, 0.0f};
        const uint32_t v = static_cast<uint32_t>(i * 4);
        // Two triangles per quad. Uvs and indices depend on the slot alone, so they are filled
        // once: slot 2 owns vertices 8 to 11 and indices 12 to 17.
        const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(i * 6));
    }
    if (mesh) {
        // Grow the mesh's storage to the full pool once, so drawing never reallocates.
        mesh->SetVertices(vertices);
        mesh->SetColors(colors);
        mesh->SetUVs(uvs);
        mesh->SetTriangles(indices, false);
        mesh->Clear();
    }
    // No particle count equals -1, so the next BuildMesh uploads uvs and triangles again.
    meshCount = -1;
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(gameObject(), withChildren, [](ParticleSystem& ps) {
        ps.EnsurePool();
        // A nonzero randomSeed restarts the same sequence at each Play, so the same settings and
        // time steps repeat the same random picks.
        ps.random.Seed(ps.randomSeed ? ps.randomSeed : Random::Shared().NextU32());
        ps.playing = true;
        ps.emitting = true;
        ps.cycleTime = 0.0f;
        // Below zero, so that a burst at time 0 lies in the first interval, which excludes its
        // lower end.
        ps.lastBurstTime = -1.0f;
        ps.delayLeft = ps.startDelay;
        ps.rateCarry = 0.0f;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForEachSystem(gameObject(), withChildren, [behavior](ParticleSystem& ps) {
        // Simulate doesn't look at this flag before stepping particles, so those still alive go on
        // moving and ageing.
        ps.playing = false;
        ps.emitting = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps.count = 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(gameObject(), withChildren, [](ParticleSystem& ps) { ps.count = 0; });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (!withChildren) return playing || count > 0;
    return AnyAlive(gameObject());
}

void ParticleSystem::Emit(int n) {
    EnsurePool();
    for (int i = 0; i < n; ++i) EmitOne();
}

void ParticleSystem::LateUpdate() {
    const Time& t = GetEngine().time;
    Simulate(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

// Particles step before emission, so a new one is first drawn at its starting place with age 0.
// The check for the end comes after both, when count is final for this step.
void ParticleSystem::Simulate(float dt) {
    EnsurePool();
    if (dt < 0.0f) dt = 0.0f;
    StepParticles(dt);
    StepEmission(dt);
    if (playing && !emitting && count == 0) playing = false;
    BuildMesh();
}

void ParticleSystem::StepParticles(float dt) {
    if (count == 0) return;
    Vec3 g = gravity;
    // Gravity is given in world axes, but local particles store velocity in the emitter's axes, so
    // it is converted first.
    if (simulationSpace == ParticleSimulationSpace::Local && g.SqrMagnitude() > 0.0f)
        g = transform().InverseTransformVector(g);
    // Drag 2 over 0.25 s keeps half the velocity. The floor at 0 makes a long frame stop the
    // particle, not reverse it.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (int i = 0; i < count;) {
        Particle& p = pool[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime - kTimeSlack) {
            // The last live particle fills the gap, and i stays put so that it gets its own step
            // too. This changes the order of the pool, so an index doesn't identify a particle
            // across steps.
            p = pool[static_cast<size_t>(--count)];
            continue;
        }
        p.velocity += g * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

// The interval excludes from and includes to, so a burst on the border of two steps fires once, in
// the earlier one.
void ParticleSystem::FireBursts(float from, float to) {
    for (const Burst& b : bursts)
        if (b.time > from && b.time <= to)
            for (int i = 0; i < b.count; ++i) EmitOne();
}

void ParticleSystem::StepEmission(float dt) {
    if (!emitting) return;
    if (delayLeft > 0.0f) {
        delayLeft -= dt;
        if (delayLeft > 0.0f) return;
        // Time left over after the delay goes to emission: 0.01 s of delay and a 0.03 s step leave
        // 0.02 s.
        dt = -delayLeft;
        delayLeft = 0.0f;
    }
    const float cycle = std::max(duration, kMinCycle);
    float end = cycleTime + dt;
    // One pass per cycle touched by this step. With a 1 s cycle at 0.9 and a step of 0.3, the
    // first pass runs to 1.0 and the second from 0 to 0.2. At most 64 cycles run per call; time
    // beyond them is dropped, which bounds the work of a long step over a tiny cycle.
    for (int guard = 0; guard < 64; ++guard) {
        const float stop = std::min(end, cycle);
        FireBursts(lastBurstTime, stop);
        // The fraction of a particle is carried on, across cycles too: 10 per second at 0.05 s a
        // step adds 0.5, so one comes out every second step.
        rateCarry += rateOverTime * (stop - cycleTime);
        const int n = static_cast<int>(rateCarry);
        rateCarry -= static_cast<float>(n);
        for (int i = 0; i < n; ++i) EmitOne();
        cycleTime = stop;
        lastBurstTime = stop;
        if (end < cycle) return;
        if (!looping) {
            // Playing stays true until Simulate finds the last particle gone.
            emitting = false;
            return;
        }
        end -= cycle;
        cycleTime = 0.0f;
        lastBurstTime = -1.0f;
    }
}

void ParticleSystem::EmitOne() {
    // A full pool drops the new particle; live ones are not replaced.
    if (count >= static_cast<int>(pool.size())) return;
    Particle& p = pool[static_cast<size_t>(count++)];
    const float angle =
        (shape == ParticleEmitShape::Cone ? random.Range(-shapeAngle, shapeAngle) : random.Range(0.0f, 360.0f)) *
        Mathf::Deg2Rad;
    // The angle runs from the up axis: 0 points along +y and 90 degrees along -x.
    const Vec3 dir{-std::sin(angle), std::cos(angle), 0.0f};
    Vec3 offset{};
    if (shape == ParticleEmitShape::Line) {
        offset = {random.Range(-shapeRadius, shapeRadius), 0.0f, 0.0f};
    } else if (shapeRadius > 0.0f) {
        // The square root spreads the starts evenly over the disc's area: a draw of 0.25 gives
        // half the radius, which encloses a quarter of the area. Without it they would crowd the
        // centre.
        const float r = shapeRadius * std::sqrt(random.NextFloat());
        const float a = random.NextFloat() * 2.0f * Mathf::PI;
        offset = {r * std::cos(a), r * std::sin(a), 0.0f};
    }
    const float speed = startSpeed.Pick(random);
    const Vec3 jitter{randomVelocity.x * random.Range(-1.0f, 1.0f), randomVelocity.y * random.Range(-1.0f, 1.0f),
                      randomVelocity.z * random.Range(-1.0f, 1.0f)};
    // World particles take the emitter's transform once, here, and then no longer depend on it.
    // The jitter is added after the turn, so its box follows the axes of the simulation space, not
    // the emitter's rotation.
    if (simulationSpace == ParticleSimulationSpace::World) {
        const Transform& t = transform();
        p.position = t.TransformPoint(offset);
        p.velocity = t.TransformDirection(dir) * speed + jitter;
    } else {
        p.position = offset;
        p.velocity = dir * speed + jitter;
    }
    p.startColor = Color::Lerp(startColor, startColorB, random.NextFloat());
    p.startSize = startSize.Pick(random);
    p.rotation = startRotation.Pick(random);
    p.angularVelocity = angularVelocity.Pick(random);
    p.age = 0.0f;
    // The floor keeps BuildMesh from dividing the age by zero.
    p.lifetime = std::max(startLifetime.Pick(random), 1e-4f);
}

void ParticleSystem::BuildMesh() {
    if (!mesh) return;
    // An empty mesh needs no rebuild, but the step in which the last particle dies still gets
    // through to empty it.
    if (count == 0 && meshCount == 0) return;
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    // The mesh belongs to the object, whose transform applies when it is drawn. World positions
    // are taken back through the inverse so that the two cancel out.
    const Matrix4 toLocal = world ? InverseAffine(transform().LocalToWorld()) : Matrix4{};
    for (int i = 0; i < count; ++i) {
        const Particle& p = pool[static_cast<size_t>(i)];
        const float t = p.age / p.lifetime;
        const float size = p.startSize * (sizeOverLifetime.Empty() ? 1.0f : sizeOverLifetime.Evaluate(t));
        const Color c = colorOverLifetime.Empty() ? p.startColor : p.startColor * colorOverLifetime.Evaluate(t);
        // Half extents: size 2 with aspect ratio 0.5 gives 1 across and 0.5 up.
        const float h = size * 0.5f, hy = h * aspectRatio;
        const float rad = p.rotation * Mathf::Deg2Rad;
        const float cs = std::cos(rad), sn = std::sin(rad);
        // Corners (-1,-1), (-1,1), (1,1), (1,-1) of the half extents, turned.
        const Vec3 ex{cs * h, sn * h, 0.0f}, ey{-sn * hy, cs * hy, 0.0f};
        Vec3 q[4] = {p.position - ex - ey, p.position - ex + ey, p.position + ex + ey, p.position + ex - ey};
        const size_t base = static_cast<size_t>(i) * 4;
        for (int k = 0; k < 4; ++k) {
            vertices[base + static_cast<size_t>(k)] = world ? toLocal.MultiplyPoint(q[k]) : q[k];
            colors[base + static_cast<size_t>(k)] = c;
        }
    }
    const size_t nv = static_cast<size_t>(count) * 4;
    mesh->SetVertices(std::span<const Vec3>(vertices.data(), nv));
    mesh->SetColors(std::span<const Color>(colors.data(), nv));
    // Uvs and triangles change only with the number of quads. At an equal count the uploaded ones
    // still fit, and just the bounds need to follow the moved vertices.
    if (count != meshCount) {
        mesh->SetUVs(std::span<const Vec2>(uvs.data(), nv));
        mesh->SetTriangles(std::span<const uint32_t>(indices.data(), static_cast<size_t>(count) * 6));
        meshCount = count;
    } else {
        mesh->RecalculateBounds();
    }
}

} // namespace eng
