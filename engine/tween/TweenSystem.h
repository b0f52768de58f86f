#pragma once
#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/Ref.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Engine;
class GameObject;
class Object;
class Transform;

// How a z rotation tween reaches its angle: along the shorter arc, straight from
// the current angle to the given value (720 from 0 spins twice), or by the given
// amount from the current angle.
enum class RotateMode { Shortest, Direct, Relative };

namespace tween_detail {
// Every animated value travels as four floats.
template <class T>
struct Pack;
template <>
struct Pack<float> {
    static Vec4 To(float v) { return {v, 0.0f, 0.0f, 0.0f}; }
    static float From(const Vec4& v) { return v.x; }
};
template <>
struct Pack<Vec2> {
    static Vec4 To(Vec2 v) { return {v.x, v.y, 0.0f, 0.0f}; }
    static Vec2 From(const Vec4& v) { return {v.x, v.y}; }
};
template <>
struct Pack<Vec3> {
    static Vec4 To(Vec3 v) { return {v.x, v.y, v.z, 0.0f}; }
    static Vec3 From(const Vec4& v) { return {v.x, v.y, v.z}; }
};
template <>
struct Pack<Vec4> {
    static Vec4 To(Vec4 v) { return v; }
    static Vec4 From(const Vec4& v) { return v; }
};
template <>
struct Pack<Color> {
    static Vec4 To(Color c) { return {c.r, c.g, c.b, c.a}; }
    static Color From(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
};
} // namespace tween_detail

// The tween engine, stepped once per frame at FrameStage::Tweens. A tween starts on
// the frame after it is created (its first step adds that frame's whole delta),
// captures its start value when its delay ends, and sits exactly on its final
// value once its time is up; the completion action runs after that value is set.
// Tween records are pooled: running tweens allocate nothing per frame. Killing any
// tween, from anywhere including a tween's own callbacks, is safe.
//
// Owners of other value types add one-line helpers over To(), passing themselves
// as the target key (for KillAll) and, where they can be destroyed, as the link:
//   tweens.To([m] { return m->GetFloat(id); }, [m](float v) { m->SetFloat(id, v); }, 1.0f, 0.5f, m);
class TweenSystem final : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The tween system of the engine current on this thread.
    static TweenSystem& Get();

    SystemOrder StepOrder() const override { return SystemOrder::Tweens; }
    void Step(FrameStage stage, Engine& engine) override;
    void BeforeObjectsDestroyed(Engine& engine) override;

    // Any float, Vec2, Vec3, Vec4 or Color property through a getter and a setter.
    // Keep the callables' captures small (a pointer or two) so nothing is allocated.
    template <class T, class Getter, class Setter>
    Tween To(Getter getter, Setter setter, T endValue, float duration, const void* target = nullptr) {
        using P = tween_detail::Pack<T>;
        return CreateCustom([g = std::move(getter)]() mutable { return P::To(static_cast<T>(g())); },
                            [s = std::move(setter)](const Vec4& v) mutable { s(P::From(v)); }, P::To(endValue),
                            duration, target);
    }

    // Transform tweens use the transform as their target key and stop silently once
    // its object is destroyed.
    Tween Move(Transform& transform, Vec3 worldPosition, float duration);
    Tween LocalMove(Transform& transform, Vec3 localPosition, float duration);
    Tween LocalScale(Transform& transform, Vec3 scale, float duration);
    Tween LocalScale(Transform& transform, float uniformScale, float duration);
    // Local rotation about z, in degrees; the result is a pure z rotation.
    Tween LocalRotateZ(Transform& transform, float degrees, float duration, RotateMode mode = RotateMode::Shortest);
    Tween LocalRotateBy(Transform& transform, float degrees, float duration) {
        return LocalRotateZ(transform, degrees, duration, RotateMode::Relative);
    }

    // Runs action after the given seconds (a tween with no value, killable like one).
    Tween DelayedCall(float seconds, std::function<void()> action);

    // Kills, without completing, every tween with this target key. Returns how many.
    int KillAll(const void* target);
    // Kills every tween without completing it.
    int KillAll();
    bool IsTweening(const void* target) const;
    int ActiveCount() const;

private:
    friend class Tween;

    enum class Kind : uint8_t { Custom, Position, LocalPosition, LocalScale, LocalRotation, Call };
    enum class State : uint8_t { Free, Live, Dead };

    struct Record {
        uint32_t generation = 1;
        State state = State::Free;
        Kind kind = Kind::Custom;
        RotateMode rotateMode = RotateMode::Shortest;
        LoopType loopType = LoopType::Restart;
        Ease ease = kDefaultEase;
        bool useCurve = false;
        bool unscaled = false;
        bool started = false;
        bool hasLink = false;
        int loops = 1;
        int completedLoops = 0;
        float duration = 0.0f;
        float delay = 0.0f;
        float delayElapsed = 0.0f;
        float position = 0.0f;
        uint64_t createdFrame = 0;
        const void* target = nullptr;
        Ref<Object> link;
        Ref<GameObject> owner; // transform tweens
        Vec4 request{};        // the end value as asked for
        Vec4 from{};
        Vec4 to{};
        AnimationCurve curve;
        std::function<Vec4()> getter;
        std::function<void(const Vec4&)> setter;
        std::function<void()> onComplete;
        std::function<void()> onUpdate;
    };

    static constexpr uint32_t kChunkBits = 6;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;

    static TweenSystem* Find(uint32_t id);
    static Record* Lookup(const Tween& handle);
    Record* Resolve(const Tween& handle);
    const Record* Resolve(const Tween& handle) const;
    Record& At(uint32_t index) { return chunks[index >> kChunkBits][index & (kChunkSize - 1)]; }
    const Record& At(uint32_t index) const { return chunks[index >> kChunkBits][index & (kChunkSize - 1)]; }

    Tween CreateCustom(std::function<Vec4()> getter, std::function<void(const Vec4&)> setter, Vec4 endValue,
                       float duration, const void* target);
    Tween CreateTransform(Kind kind, Transform& transform, Vec4 endValue, float duration);
    uint32_t Allocate(Kind kind, float duration, const void* target);
    Tween HandleOf(uint32_t index) const { return Tween(id, index, At(index).generation); }

    bool Alive(const Record& r) const;
    void Startup(Record& r);
    Vec4 Read(Record& r);
    void Write(Record& r, const Vec4& v);
    void Apply(Record& r, bool finished);
    void Advance(uint32_t index, float dt);
    void Finish(uint32_t index);
    void KillRecord(Record& r);
    void CompleteRecord(uint32_t index);
    void Sweep();

    Engine& engine;
    uint32_t id = 0;
    std::vector<std::unique_ptr<Record[]>> chunks;
    uint32_t slotCount = 0;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> running; // creation order, so later tweens of one property win
    int liveCount = 0;
    bool dirty = false;
};

} // namespace eng
