/*
 * Drives particle systems frame by frame at a fixed step and checks counts, motion, shape and the
 * generated quad mesh. Most tests follow one path: MakeSystem gives a predictable system, the test
 * sets the fields it cares about, Play or Emit creates particles, and Run or Simulate moves time
 * on. Timing checks sit a little before or after an event so that a frame of difference does not
 * decide them. Table-driven tests destroy each system before the next row, as all of them share
 * the fixture's engine.
 */
#include "engine/core/Mathf.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "bench/support/AllocCounter.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class ParticleSystemTest : public ::testing::Test {
protected:
    // Sets a fixed seed so random values repeat from run to run, a lifetime of one second and no
    // speed. Particles therefore stay where they start unless a test asks for motion.
    ParticleSystem* MakeSystem(const char* name = "Fx", GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->randomSeed = 7;
        ps->startLifetime = 1.0f;
        ps->startSpeed = 0.0f;
        return ps;
    }
    // Rounds to whole frames, so a quotient that lands just under an integer does not lose one:
    // 0.25 s is 15 frames. Zero seconds runs none.
    void Run(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }

    Engine engine;
};

TEST_F(ParticleSystemTest, AwakeAddsTheQuadRenderer) {
    ParticleSystem* ps = MakeSystem();
    auto* filter = ps->gameObject().GetComponent<MeshFilter>();
    auto* renderer = ps->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(filter->mesh, ps->GetMesh());
    EXPECT_EQ(renderer->GetSharedMaterial(), ParticleSystem::DefaultMaterial());
    EXPECT_EQ(ps->Capacity(), ps->maxParticles);
}

// One burst schedule and the number of particles alive at a given moment. A burst is written as
// its time and its count.
struct BurstCase {
    const char* name;
    int capacity;
    std::vector<ParticleSystem::Burst> bursts;
    float at;     // seconds after Play
    int expected; // live particles then
};

TEST_F(ParticleSystemTest, BurstsEmitTheirCountAtTheirTimeWithinThePool) {
    // Particles live one second here. At 0.55 s both bursts are alive, 10 + 20 = 30; at 1.2 s the
    // first has died and the second, born at 0.5 s, has not.
    const BurstCase cases[] = {
        {"one burst at the start", 100, {{0.0f, 30}}, 0.0f, 30},
        {"the pool caps a burst", 20, {{0.0f, 30}}, 0.0f, 20},
        {"a later burst waits", 100, {{0.0f, 10}, {0.5f, 20}}, 0.4f, 10},
        {"a later burst fires", 100, {{0.0f, 10}, {0.5f, 20}}, 0.55f, 30},
        {"first burst has died, second lives", 100, {{0.0f, 10}, {0.5f, 20}}, 1.2f, 20},
    };
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = MakeSystem();
        ps->maxParticles = c.capacity;
        ps->bursts = c.bursts;
        ps->Play();
        // This frame fires the burst at time zero, so a row with no further waiting already sees
        // it. The other rows end one frame later than their stated time.
        engine.Frame(kDt);
        Run(c.at);
        EXPECT_EQ(ps->particleCount(), c.expected);
        // Each live particle is a quad: 4 vertices and two triangles, so 6 indices.
        EXPECT_EQ(ps->GetMesh()->VertexCount(), static_cast<size_t>(c.expected) * 4);
        EXPECT_EQ(ps->GetMesh()->IndexCount(), static_cast<size_t>(c.expected) * 6);
        engine.DestroyImmediate(&ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, ParticlesLiveTheirLifetimeThenThePlayEnds) {
    ParticleSystem* ps = MakeSystem();
    // Two values give a range, and each particle draws its own lifetime from it.
    ps->startLifetime = {0.5f, 1.0f};
    ps->bursts = {{0.0f, 50}};
    ps->Play();
    engine.Frame(kDt);
    ASSERT_EQ(ps->particleCount(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(ps->GetParticle(i).lifetime, 0.5f);
        EXPECT_LE(ps->GetParticle(i).lifetime, 1.0f);
    }
    // With the first frame this makes 28 frames, about 0.47 s. The next run ends near 0.77 s,
    // inside the range of lifetimes, and the last near 1.07 s, past the longest.
    Run(0.45f);
    EXPECT_EQ(ps->particleCount(), 50) << "none dies before the shortest lifetime";
    Run(0.3f);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LT(ps->particleCount(), 50);
    EXPECT_TRUE(ps->isPlaying());
    Run(0.3f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying()) << "a finished cycle ends once its last particle dies";
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, StopEndsEmissionAndLetsLiveParticlesFinish) {
    ParticleSystem* ps = MakeSystem();
    ps->looping = true;
    ps->rateOverTime = 60.0f;
    ps->startLifetime = 0.5f;
    ps->Play();
    Run(1.0f);
    const int steady = ps->particleCount();
    // 60 particles a second that live 0.5 s settle at 60 x 0.5 = 30 once births and deaths
    // balance.
    EXPECT_NEAR(steady, 30, 2) << "rate x lifetime";
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    engine.Frame(kDt);
    // About one particle reaches the end of its life per frame, so one frame may take away only a
    // few.
    EXPECT_GT(ps->particleCount(), steady - 3) << "stopping clears nothing";
    EXPECT_TRUE(ps->IsAlive());
    // Half a lifetime after the stop about half the particles are left. The bounds are wide
    // because only the trend matters.
    Run(0.25f);
    const int half = ps->particleCount();
    EXPECT_GT(half, 5);
    EXPECT_LT(half, steady);
    Run(0.3f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, StopAndClearRemovesLiveParticles) {
    ParticleSystem* ps = MakeSystem();
    ps->bursts = {{0.0f, 12}};
    ps->Play();
    engine.Frame(kDt);
    // The mode clears the pool within the call, so the count is zero at once. The mesh is checked
    // after the next frame.
    ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    engine.Frame(kDt);
    EXPECT_EQ(ps->GetMesh()->VertexCount(), 0u);
}

TEST_F(ParticleSystemTest, ANonLoopingCycleEmitsForItsDurationOnly) {
    ParticleSystem* ps = MakeSystem();
    ps->duration = 1.0f;
    ps->rateOverTime = 30.0f;
    // Longer than the whole test, so no particle dies and the count equals the number emitted.
    ps->startLifetime = 5.0f;
    ps->Play();
    Run(0.5f);
    EXPECT_TRUE(ps->isEmitting());
    EXPECT_NEAR(ps->particleCount(), 15, 1);
    // Time is now 1.5 s but emission ended at 1.0 s, so the total stays near 30 x 1.0.
    Run(1.0f);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "still playing while particles live";
    EXPECT_NEAR(ps->particleCount(), 30, 1);
}

TEST_F(ParticleSystemTest, LoopingRepeatsBurstsEachCycle) {
    ParticleSystem* ps = MakeSystem();
    ps->looping = true;
    ps->duration = 0.5f;
    // Nothing dies during the test, so each repeat of the burst adds 4 to the count.
    ps->startLifetime = 10.0f;
    ps->bursts = {{0.0f, 4}};
    ps->Play();
    engine.Frame(kDt);
    EXPECT_EQ(ps->particleCount(), 4);
    // 31 frames after the first make 32, about 0.53 s and just into the second cycle. The next 30
    // end near 1.03 s, just into the third.
    Run(0.52f);
    EXPECT_EQ(ps->particleCount(), 8);
    Run(0.5f);
    EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(ParticleSystemTest, StartDelayHoldsEmissionBack) {
    ParticleSystem* ps = MakeSystem();
    ps->startDelay = 0.3f;
    ps->bursts = {{0.0f, 5}};
    ps->Play();
    // 15 frames end at 0.25 s, inside the delay. Six more reach 0.35 s, and a burst set for time
    // zero fires because burst times count from the end of the delay.
    Run(0.25f);
    EXPECT_EQ(ps->particleCount(), 0);
    Run(0.1f);
    EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(ParticleSystemTest, PlayAndStopReachChildSystems) {
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* child = MakeSystem("Child", &parent->gameObject());
    ParticleSystem* grandChild = MakeSystem("GrandChild", &child->gameObject());
    for (ParticleSystem* ps : {parent, child, grandChild}) {
        ps->looping = true;
        ps->rateOverTime = 10.0f;
    }
    // False limits the call to this one system. The plain call below must reach the children even
    // though the parent is already playing.
    parent->Play(false);
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    EXPECT_TRUE(grandChild->isPlaying());
    Run(0.5f);
    EXPECT_GT(grandChild->particleCount(), 0);
    parent->Stop(false);
    EXPECT_TRUE(child->isEmitting());
    parent->Stop();
    EXPECT_FALSE(child->isEmitting());
    EXPECT_FALSE(grandChild->isEmitting());
    EXPECT_TRUE(parent->IsAlive()) << "children's live particles keep the tree alive";
    // Longer than the one-second lifetime, so the whole tree has run out.
    Run(1.1f);
    EXPECT_FALSE(parent->IsAlive());
}

TEST_F(ParticleSystemTest, GravityAndDragShapeTheFlight) {
    ParticleSystem* ps = MakeSystem();
    ps->startLifetime = 10.0f;
    ps->gravity = {0.0f, -10.0f, 0.0f};
    // Emit works without Play, and the particle still moves with the engine's frames.
    ps->Emit(1);
    Run(1.0f);
    const Particle& p = ps->GetParticle(0);
    EXPECT_NEAR(p.velocity.y, -10.0f, 0.01f);
    // Half of 10 x 1 squared is 5. Stepping at 1/60 s can be off by about 10 / 120 = 0.08, which
    // the tolerance allows for.
    EXPECT_NEAR(p.position.y, -5.0f, 0.1f);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-5f);

    ParticleSystem* slowed = MakeSystem("Slowed");
    slowed->startSpeed = 10.0f;
    // A zero angle sends the particle straight along the emitter's up axis, so its whole speed is
    // in y.
    slowed->shapeAngle = 0.0f;
    slowed->drag = 1.0f;
    slowed->startLifetime = 10.0f;
    slowed->Emit(1);
    Run(1.0f);
    // Drag of 1 for one second leaves 10 x e^-1, about 3.7, between the two bounds.
    EXPECT_LT(slowed->GetParticle(0).velocity.y, 10.0f * 0.4f);
    EXPECT_GT(slowed->GetParticle(0).velocity.y, 10.0f * 0.3f) << "about e^-1 of the speed is left";
}

struct ConeCase {
    const char* name;
    ParticleEmitShape shape;
    float angle;       // shapeAngle
    float emitterTurn; // degrees about z
    float maxOff;      // largest angle from the emitter's up axis expected
    float minSpread;   // at least this much spread between directions
};

TEST_F(ParticleSystemTest, DirectionsStayInsideTheCone) {
    // Angles are measured from the emitter's own up axis, so the row turned by 90 degrees keeps
    // limits like those of an upright cone. The minimum spread fails a shape that sends everything
    // the same way: the 15 degree cone can span 30 and must span at least 10.
    const ConeCase cases[] = {
        {"straight up", ParticleEmitShape::Cone, 0.0f, 0.0f, 0.01f, 0.0f},
        {"narrow cone", ParticleEmitShape::Cone, 15.0f, 0.0f, 15.01f, 10.0f},
        {"cone follows the emitter's turn", ParticleEmitShape::Cone, 10.0f, 90.0f, 10.01f, 5.0f},
        {"circle goes every way", ParticleEmitShape::Circle, 0.0f, 0.0f, 180.01f, 300.0f},
    };
    for (const ConeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = MakeSystem();
        // World space makes the stored velocities include the emitter's turn, so they can be
        // compared with its world up axis.
        ps->simulationSpace = ParticleSimulationSpace::World;
        ps->shape = c.shape;
        ps->shapeAngle = c.angle;
        ps->startSpeed = 5.0f;
        ps->transform().localRotation = Quaternion::FromZ(c.emitterTurn);
        ps->Play(false);
        ps->Emit(200);
        const Vec3 up = ps->transform().Up();
        float lo = 1e9f, hi = -1e9f, worst = 0.0f;
        // Goes by the live count and not by 200, so a smaller pool would not be read past its end.
        for (int i = 0; i < ps->particleCount(); ++i) {
            const Vec3 v = ps->GetParticle(i).velocity;
            EXPECT_NEAR(v.Magnitude(), 5.0f, 1e-3f);
            // Signed angle in the xy plane: the cross product's z is proportional to the sine and
            // the dot product to the cosine, so the speed cancels out. With up (0, 1) and v (1, 0)
            // it gives atan2(-1, 0), or -90 degrees.
            const float off = std::atan2(Vec3::Cross(up, v).z, Vec3::Dot(up, v)) * Mathf::Rad2Deg;
            worst = std::max(worst, std::fabs(off));
            lo = std::min(lo, off);
            hi = std::max(hi, off);
        }
        EXPECT_LE(worst, c.maxOff);
        EXPECT_GE(hi - lo, c.minSpread);
        // Without this the old system would go on living in the shared engine during later rows.
        engine.DestroyImmediate(&ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, StartPointsFollowTheShape) {
    struct Case {
        const char* name;
        ParticleEmitShape shape;
        float radius;
        float maxX, maxY; // largest |x| and |y| of a start point
        float minSpreadX;
    };
    // For the line the radius is half its length, so x runs from -8 to 8 and 12 of the 16 possible
    // units must be covered. The disc can span 6 and must cover 4. A cone of radius 0 starts every
    // particle at the origin.
    const Case cases[] = {
        {"cone from a point", ParticleEmitShape::Cone, 0.0f, 0.0f, 0.0f, 0.0f},
        {"disc", ParticleEmitShape::Circle, 3.0f, 3.0f, 3.0f, 4.0f},
        {"line along the emitter's x axis", ParticleEmitShape::Line, 8.0f, 8.0f, 0.0f, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = MakeSystem();
        ps->shape = c.shape;
        ps->shapeRadius = c.radius;
        ps->Play(false);
        ps->Emit(150);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < ps->particleCount(); ++i) {
            const Vec3 p = ps->GetParticle(i).position;
            EXPECT_LE(std::fabs(p.x), c.maxX + 1e-4f);
            EXPECT_LE(std::fabs(p.y), c.maxY + 1e-4f);
            // The separate x and y limits would let through a corner such as (3, 3), about 4.2
            // from the centre, so the disc also needs its true distance checked.
            if (c.shape == ParticleEmitShape::Circle) {
                EXPECT_LE(p.XY().Magnitude(), c.radius + 1e-4f);
            }
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        EXPECT_GE(hi - lo, c.minSpreadX);
        engine.DestroyImmediate(&ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, QuadsTakeTheAspectRatio) {
    ParticleSystem* ps = MakeSystem();
    ps->startSize = 2.0f;
    ps->aspectRatio = 0.25f;
    ps->Emit(1);
    // A step of zero length brings the mesh up to date without ageing or moving the particle.
    ps->Simulate(0.0f);
    const auto& v = ps->GetMesh()->Vertices();
    // Vertices 0 and 2 are opposite corners, so their difference gives both sides: width 2.0 and
    // height 2.0 x 0.25.
    EXPECT_NEAR(v[2].x - v[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(v[2].y - v[0].y, 0.5f, 1e-5f);
}

TEST_F(ParticleSystemTest, WorldParticlesStayPutWhileLocalOnesFollowTheEmitter) {
    ParticleSystem* local = MakeSystem("Local");
    ParticleSystem* world = MakeSystem("World");
    world->simulationSpace = ParticleSimulationSpace::World;
    for (ParticleSystem* ps : {local, world}) {
        ps->startSize = 2.0f;
        ps->Emit(1);
    }
    // Both particles are born with their emitters at the origin. The move comes after this frame
    // and the next one rebuilds the meshes.
    engine.Frame(kDt);
    for (ParticleSystem* ps : {local, world}) ps->transform().localPosition = {10.0f, 0.0f, 0.0f};
    engine.Frame(kDt);
    auto worldCentre = [](ParticleSystem* ps) {
        const auto& v = ps->GetMesh()->Vertices();
        // The midpoint of two opposite corners is the quad's centre. Mesh vertices are relative to
        // the emitter, so they pass through its matrix before the two systems are compared.
        Vec3 c = (v[0] + v[2]) * 0.5f;
        return ps->transform().LocalToWorld().MultiplyPoint(c);
    };
    EXPECT_NEAR(worldCentre(local).x, 10.0f, 1e-4f);
    EXPECT_NEAR(worldCentre(world).x, 0.0f, 1e-4f);
    // The quad keeps its world size under a scaled emitter.
    world->transform().localScale = {2.0f, 2.0f, 2.0f};
    engine.Frame(kDt);
    // The emitter's scale of 2 doubles the mesh when drawn, so the quad must be 1 unit wide in the
    // mesh to measure 2 in the world.
    const auto& v = world->GetMesh()->Vertices();
    const Matrix4 m = world->transform().LocalToWorld();
    EXPECT_NEAR(m.MultiplyPoint(v[2]).x - m.MultiplyPoint(v[0]).x, 2.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, ColourAndSizeFollowTheirCurvesOverLife) {
    ParticleSystem* ps = MakeSystem();
    ps->startColor = {1.0f, 0.5f, 0.0f, 1.0f};
    // Both start colours are equal, so the expected colour does not depend on how the two are
    // combined.
    ps->startColorB = ps->startColor;
    ps->startSize = 4.0f;
    ps->startLifetime = 1.0f;
    ps->colorOverLifetime = ColorGradient::FadeOut(Color::White(), 0.0f);
    ps->sizeOverLifetime = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    ps->Emit(1);
    // Half of the one-second life. The gradient is white fading to zero alpha, and multiplying it
    // by the start colour keeps 1.0 and 0.5 while alpha drops to 0.5. The size curve is also at
    // half, so 4 becomes 2.
    Run(0.5f);
    ps->Simulate(0.0f);
    const Mesh& mesh = *ps->GetMesh();
    ASSERT_EQ(mesh.VertexCount(), 4u);
    const Color c = mesh.Colors()[0];
    EXPECT_NEAR(c.r, 1.0f, 1e-4f);
    EXPECT_NEAR(c.g, 0.5f, 1e-4f);
    EXPECT_NEAR(c.a, 0.5f, 0.02f);
    EXPECT_NEAR(mesh.Vertices()[2].x - mesh.Vertices()[0].x, 2.0f, 0.05f) << "half the start size at half life";
}

TEST_F(ParticleSystemTest, FixedSeedRepeatsTheSameParticles) {
    ParticleSystem* a = MakeSystem("A");
    ParticleSystem* b = MakeSystem("B");
    // Both systems carry the seed from MakeSystem. Speed, size and direction are all random here,
    // so a difference between the two sequences would show.
    for (ParticleSystem* ps : {a, b}) {
        ps->startSpeed = {1.0f, 9.0f};
        ps->startSize = {0.5f, 2.0f};
        ps->shape = ParticleEmitShape::Circle;
        ps->bursts = {{0.0f, 20}};
        ps->Play();
    }
    engine.Frame(kDt);
    for (int i = 0; i < 20; ++i) {
        // Compared exactly, with no tolerance: the same seed must give identical values.
        EXPECT_EQ(a->GetParticle(i).velocity, b->GetParticle(i).velocity);
        EXPECT_EQ(a->GetParticle(i).startSize, b->GetParticle(i).startSize);
    }
}

TEST_F(ParticleSystemTest, SteadyStateSimulationAllocatesNothing) {
    ParticleSystem* ps = MakeSystem();
    ps->maxParticles = 120;
    ps->looping = true;
    ps->rateOverTime = 240.0f; // more than the pool holds: emission runs into the cap
    ps->startLifetime = {0.2f, 0.8f};
    ps->startSpeed = {1.0f, 4.0f};
    ps->gravity = {0.0f, -3.0f, 0.0f};
    ps->simulationSpace = ParticleSimulationSpace::World;
    ps->colorOverLifetime = ColorGradient::FadeOut(Color::White(), 0.5f);
    ps->sizeOverLifetime = AnimationCurve::EaseInOut(0.0f, 1.0f, 1.0f, 0.2f);
    ps->bursts = {{0.1f, 30}};
    ps->Play();
    // Half a second of warm-up passes the burst at 0.1 s and gives buffers a chance to reach their
    // working size before counting starts.
    for (int i = 0; i < 30; ++i) ps->Simulate(kDt);
    const uint64_t before = AllocCounter::Count();
    for (int i = 0; i < 600; ++i) {
        // Moves the emitter on every step, so world-space particles have to be converted again for
        // the mesh throughout the measured stretch.
        ps->transform().localPosition.x = static_cast<float>(i % 50) * 0.1f;
        ps->Simulate(kDt);
        // A stop and restart halfway through puts the restart path under the same no-allocation
        // rule.
        if (i == 300) {
            ps->Stop();
            ps->Play();
        }
    }
    EXPECT_EQ(AllocCounter::Count() - before, 0u);
    // Shows that the measured steps had particles to work on, since an empty system could pass the
    // count for free.
    EXPECT_GT(ps->particleCount(), 0);
}

} // namespace
