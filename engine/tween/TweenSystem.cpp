/*
 * Pools tween records in chunks and steps the live ones once per frame. Creating a tween fills a
 * slot and returns a handle of system id, slot index and generation. Step passes each due record
 * to Advance, which waits out the delay, captures the start value in Startup, moves the play
 * position and writes the value through Apply. Killing or completing only marks the record Dead
 * and bumps its generation, so its handles go inactive at once. Sweep empties dead slots for
 * reuse, and must not run while a record's callback is still executing.
 */
#include "engine/tween/TweenSystem.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Handles name their system by id, so a handle that outlives its engine reads inactive.
thread_local std::vector<TweenSystem*> liveSystems;
// Starts at 1 because a default handle carries system 0, which Find rejects.
thread_local uint32_t nextSystemId = 1;

// Frame times such as 1/60 do not add up exactly; a tween due within this much of
// a frame boundary ends on that frame rather than the next.
constexpr float kTimeSlack = 1e-5f;

// The fraction is not clamped, so an ease or curve that leaves 0..1 overshoots the end values.
Vec4 Lerp(const Vec4& a, const Vec4& b, float e) {
    return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e, a.w + (b.w - a.w) * e};
}
} // namespace

TweenSystem::TweenSystem(Engine& engine) : engine(engine), id(nextSystemId++) {
    liveSystems.push_back(this);
    chunks.reserve(16);
}

TweenSystem::~TweenSystem() { std::erase(liveSystems, this); }

TweenSystem& TweenSystem::Get() { return Engine::Current().GetSystem<TweenSystem>(); }

TweenSystem* TweenSystem::Find(uint32_t systemId) {
    if (systemId == 0) return nullptr;
    for (TweenSystem* s : liveSystems)
        if (s->id == systemId) return s;
    return nullptr;
}

TweenSystem::Record* TweenSystem::Lookup(const Tween& handle) {
    TweenSystem* s = Find(handle.system);
    return s ? s->Resolve(handle) : nullptr;
}

TweenSystem::Record* TweenSystem::Resolve(const Tween& handle) {
    // The index check comes before At, which does no bounds check of its own.
    if (handle.system != id || handle.index >= slotCount) return nullptr;
    Record& r = At(handle.index);
    return r.generation == handle.generation && r.state == State::Live ? &r : nullptr;
}

const TweenSystem::Record* TweenSystem::Resolve(const Tween& handle) const {
    if (handle.system != id || handle.index >= slotCount) return nullptr;
    const Record& r = At(handle.index);
    return r.generation == handle.generation && r.state == State::Live ? &r : nullptr;
}

uint32_t TweenSystem::Allocate(Kind kind, float duration, const void* target) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        // A multiple of kChunkSize means every chunk so far is full: the first slot opens chunk 0
        // and slot 64 opens chunk 1. Slot 70 is then entry 6 of chunk 1.
        if ((slotCount & (kChunkSize - 1)) == 0) {
            // Growing this vector moves only the chunk pointers, so a Record reference held
            // further up the call stack stays valid when a callback creates tweens.
            chunks.push_back(std::make_unique<Record[]>(kChunkSize));
            // Room for every slot, so steady-state bookkeeping never grows.
            running.reserve(slotCount + kChunkSize);
            freeSlots.reserve(slotCount + kChunkSize);
        }
        index = slotCount++;
    }
    Record& r = At(index);
    // A reused slot still holds its last tween's settings, so they are reset here. The generation
    // is left alone: KillRecord already advanced it, and setting it back would revive old handles.
    // Sweep has already cleared the callables and the curve.
    r.state = State::Live;
    r.kind = kind;
    r.rotateMode = RotateMode::Shortest;
    r.loopType = LoopType::Restart;
    r.ease = kDefaultEase;
    r.useCurve = false;
    r.unscaled = false;
    r.started = false;
    r.hasLink = false;
    r.loops = 1;
    r.completedLoops = 0;
    r.duration = std::max(0.0f, duration);
    r.delay = 0.0f;
    r.delayElapsed = 0.0f;
    r.position = 0.0f;
    // Step skips a record until the frame count passes this value, which leaves the caller the
    // rest of the frame to set options.
    r.createdFrame = engine.time.frameCount;
    r.target = target;
    r.link.Reset();
    r.owner.Reset();
    r.request = r.from = r.to = Vec4{};
    running.push_back(index);
    ++liveCount;
    return index;
}

Tween TweenSystem::CreateCustom(std::function<Vec4()> getter, std::function<void(const Vec4&)> setter, Vec4 endValue,
                                float duration, const void* target) {
    const uint32_t index = Allocate(Kind::Custom, duration, target);
    Record& r = At(index);
    r.getter = std::move(getter);
    r.setter = std::move(setter);
    r.request = endValue;
    return HandleOf(index);
}

Tween TweenSystem::CreateTransform(Kind kind, Transform& transform, Vec4 endValue, float duration) {
    const uint32_t index = Allocate(kind, duration, &transform);
    Record& r = At(index);
    // Alive, Read and Write go through this reference; the target pointer is just a key and is not
    // dereferenced here.
    r.owner.Reset(&transform.Owner());
    r.request = endValue;
    return HandleOf(index);
}

Tween TweenSystem::Move(Transform& transform, Vec3 worldPosition, float duration) {
    return CreateTransform(Kind::Position, transform, {worldPosition.x, worldPosition.y, worldPosition.z, 0.0f},
                           duration);
}

Tween TweenSystem::LocalMove(Transform& transform, Vec3 localPosition, float duration) {
    return CreateTransform(Kind::LocalPosition, transform, {localPosition.x, localPosition.y, localPosition.z, 0.0f},
                           duration);
}

Tween TweenSystem::LocalScale(Transform& transform, Vec3 scale, float duration) {
    return CreateTransform(Kind::LocalScale, transform, {scale.x, scale.y, scale.z, 0.0f}, duration);
}

Tween TweenSystem::LocalScale(Transform& transform, float uniformScale, float duration) {
    return LocalScale(transform, Vec3{uniformScale, uniformScale, uniformScale}, duration);
}

Tween TweenSystem::LocalRotateZ(Transform& transform, float degrees, float duration, RotateMode mode) {
    Tween t = CreateTransform(Kind::LocalRotation, transform, {degrees, 0.0f, 0.0f, 0.0f}, duration);
    // Startup reads the mode, so setting it after creation is still in time.
    At(t.index).rotateMode = mode;
    return t;
}

Tween TweenSystem::DelayedCall(float seconds, std::function<void()> action) {
    // The wait is the tween's duration, not its delay, so the action runs as an ordinary
    // completion. Zero or negative seconds run it on the first step, in the next frame.
    const uint32_t index = Allocate(Kind::Call, seconds, nullptr);
    At(index).onComplete = std::move(action);
    return HandleOf(index);
}

bool TweenSystem::Alive(const Record& r) const {
    // hasLink tells a tween that was never linked from one whose linked object is gone, since the
    // reference is empty in both cases.
    if (r.hasLink && !r.link) return false;
    if (r.kind != Kind::Custom && r.kind != Kind::Call && !r.owner) return false;
    return true;
}

Vec4 TweenSystem::Read(Record& r) {
    switch (r.kind) {
    case Kind::Custom: return r.getter ? r.getter() : Vec4{};
    case Kind::Position: {
        const Vec3 p = r.owner->transform.GetPosition();
        return {p.x, p.y, p.z, 0.0f};
    }
    case Kind::LocalPosition: {
        const Vec3 p = r.owner->transform.localPosition;
        return {p.x, p.y, p.z, 0.0f};
    }
    case Kind::LocalScale: {
        const Vec3 s = r.owner->transform.localScale;
        return {s.x, s.y, s.z, 0.0f};
    }
    // Rotation travels as degrees in x, and Write turns it back into a quaternion.
    case Kind::LocalRotation: return {r.owner->transform.localRotation.ZDegrees(), 0.0f, 0.0f, 0.0f};
    case Kind::Call: return {};
    }
    return {};
}

void TweenSystem::Write(Record& r, const Vec4& v) {
    switch (r.kind) {
    case Kind::Custom:
        if (r.setter) r.setter(v);
        break;
    case Kind::Position: r.owner->transform.SetPosition({v.x, v.y, v.z}); break;
    case Kind::LocalPosition: r.owner->transform.localPosition = {v.x, v.y, v.z}; break;
    case Kind::LocalScale: r.owner->transform.localScale = {v.x, v.y, v.z}; break;
    case Kind::LocalRotation: r.owner->transform.localRotation = Quaternion::FromZ(v.x); break;
    case Kind::Call: break;
    }
}

// Fixes both end points at the moment play begins, so changes made to the property during the
// delay are respected. The getter may run user code that kills this tween, so callers compare the
// generation afterwards.
void TweenSystem::Startup(Record& r) {
    r.started = true;
    r.from = Read(r);
    r.to = r.request;
    if (r.kind == Kind::LocalRotation) {
        switch (r.rotateMode) {
        // From 350 with a request of 10 the difference is 20, so the end becomes 370 and the
        // interpolation does not turn back through 180.
        case RotateMode::Shortest: r.to.x = r.from.x + Mathf::DeltaAngle(r.from.x, r.request.x); break;
        case RotateMode::Direct: r.to.x = r.request.x; break;
        case RotateMode::Relative: r.to.x = r.from.x + r.request.x; break;
        }
    }
}

void TweenSystem::Apply(Record& r, bool finished) {
    if (r.kind == Kind::Call) return;
    // When finished, completedLoops already equals loops, so the loop being shown is the one
    // before it. A yoyo of two loops ends in loop 1, which is odd, and therefore lands on the
    // start value. The max covers loops of 0.
    const int loopIndex = finished ? std::max(0, r.loops - 1) : r.completedLoops;
    const bool backward = r.loopType == LoopType::Yoyo && (loopIndex & 1) != 0;
    const float t = r.duration > 0.0f ? Mathf::Clamp01(r.position / r.duration) : 1.0f;
    if (t >= 1.0f) {
        // Exactly on the end of the loop, not a rounding step short of it.
        Write(r, backward ? r.from : r.to);
        return;
    }
    // Time is mirrored before easing, so a backward loop retraces the forward one: a quarter of
    // the way back shows the value at 0.75.
    const float played = backward ? 1.0f - t : t;
    const float e = r.useCurve ? r.curve.Evaluate(played) : EaseValue(r.ease, played);
    Write(r, Lerp(r.from, r.to, e));
}

void TweenSystem::Advance(uint32_t index, float dt) {
    Record& r = At(index);
    // The getter, setter and update callback can each kill this tween. Comparing with this copy
    // after each of them stops the step before it writes or completes a dead record.
    const uint32_t gen = r.generation;
    if (!Alive(r)) {
        KillRecord(r);
        return;
    }
    if (!r.started) {
        if (r.delayElapsed < r.delay) {
            r.delayElapsed += dt;
            if (r.delayElapsed + kTimeSlack < r.delay) return;
            // With a delay of 0.5 and 0.52 elapsed, 0.02 seconds go into play, so the delay does
            // not round up to whole frames.
            dt = std::max(0.0f, r.delayElapsed - r.delay); // the rest of the frame plays
            r.delayElapsed = r.delay;
        }
        Startup(r);
        if (r.generation != gen) return;
    }
    r.position += dt;
    bool finished = false;
    if (r.duration <= 0.0f) {
        r.position = 0.0f;
        // A tween without length completes on its first step. An endless one writes its end value
        // every step, and this branch keeps the division below from seeing zero.
        finished = r.loops >= 0;
    } else if (r.position + kTimeSlack >= r.duration) {
        // One long frame can cover several loops: a position of 0.25 with a duration of 0.1 gives
        // 2 wraps and leaves 0.05.
        const float wraps = std::floor((r.position + kTimeSlack) / r.duration);
        if (r.loops >= 0 && static_cast<float>(r.completedLoops) + wraps >= static_cast<float>(r.loops)) {
            finished = true;
        } else {
            r.completedLoops += static_cast<int>(wraps);
            // May sit a hair below 0 after an early wrap; keeping it keeps endless loops from drifting.
            r.position -= wraps * r.duration;
            if (r.completedLoops > (1 << 29)) r.completedLoops &= 1; // endless: only the parity matters
        }
    }
    if (finished) {
        r.completedLoops = r.loops;
        // Drops any overshoot so that Apply takes its exact end branch.
        r.position = r.duration;
    }
    Apply(r, finished);
    if (r.generation != gen) return;
    if (r.onUpdate) {
        r.onUpdate();
        if (r.generation != gen) return;
    }
    if (finished) CompleteRecord(index);
}

// Does nothing on a record that is already dead, so liveCount drops once per tween. The callables
// stay in place, because one of them may be the caller.
void TweenSystem::KillRecord(Record& r) {
    if (r.state != State::Live) return;
    r.state = State::Dead;
    ++r.generation;
    --liveCount;
    dirty = true;
}

void TweenSystem::CompleteRecord(uint32_t index) {
    Record& r = At(index);
    KillRecord(r);
    // The record is only recycled by Sweep, after every callback of the step has
    // returned, so the action stays valid while it runs even if it kills or creates tweens.
    if (r.onComplete) r.onComplete();
}

// Jumps straight to the end value and completes. Endless tweens and those whose object is gone are
// only stopped.
void TweenSystem::Finish(uint32_t index) {
    Record& r = At(index);
    if (r.state != State::Live) return;
    if (r.loops < 0 || !Alive(r)) {
        KillRecord(r);
        return;
    }
    // A tween still waiting has no end points yet, and a relative rotation cannot know its final
    // angle without reading the current one.
    if (!r.started) {
        const uint32_t gen = r.generation;
        r.delayElapsed = r.delay;
        Startup(r);
        if (r.generation != gen) return;
    }
    // Inactive before any callback runs, so a nested Kill(true) does nothing.
    KillRecord(r);
    r.completedLoops = r.loops;
    r.position = r.duration;
    Apply(r, true);
    if (r.onUpdate) r.onUpdate();
    if (r.onComplete) r.onComplete();
}

void TweenSystem::Step(FrameStage stage, Engine& /*engine*/) {
    if (stage != FrameStage::Tweens) return;
    const uint64_t frame = engine.time.frameCount;
    const float scaled = engine.time.deltaTime;
    const float real = engine.time.unscaledDeltaTime;
    const size_t n = running.size(); // tweens made during the step start next frame
    // Indexes rather than iterators, because a callback that creates a tween can make the vector
    // reallocate. Kills only mark records, so the first n entries stay in place.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = running[i];
        const Record& r = At(index);
        if (r.state != State::Live || r.createdFrame >= frame) continue;
        Advance(index, r.unscaled ? real : scaled);
    }
    if (dirty) Sweep();
}

void TweenSystem::Sweep() {
    // Cleared first, so a kill triggered by destroying a callable's captures marks the system for
    // another sweep.
    dirty = false;
    // erase_if keeps the order of the survivors, which decides which tween writes a shared
    // property last.
    std::erase_if(running, [this](uint32_t index) {
        Record& r = At(index);
        if (r.state != State::Dead) return false;
        r.state = State::Free;
        r.getter = nullptr;
        r.setter = nullptr;
        r.onComplete = nullptr;
        r.onUpdate = nullptr;
        r.curve.Clear();
        r.link.Reset();
        r.owner.Reset();
        r.target = nullptr;
        freeSlots.push_back(index);
        return true;
    });
}

void TweenSystem::BeforeObjectsDestroyed(Engine& /*engine*/) {
    // Sweeping right away releases the callables and references before the objects they may point
    // to are destroyed.
    KillAll();
    Sweep();
}

int TweenSystem::KillAll(const void* target) {
    // Null means no key; matching it would kill every tween made without a target.
    if (!target) return 0;
    int n = 0;
    for (size_t i = 0; i < running.size(); ++i) {
        Record& r = At(running[i]);
        if (r.state == State::Live && r.target == target) {
            KillRecord(r);
            ++n;
        }
    }
    return n;
}

int TweenSystem::KillAll() {
    int n = 0;
    for (size_t i = 0; i < running.size(); ++i) {
        Record& r = At(running[i]);
        if (r.state == State::Live) {
            KillRecord(r);
            ++n;
        }
    }
    return n;
}

// Tweens still in their delay count too.
bool TweenSystem::IsTweening(const void* target) const {
    if (!target) return false;
    for (uint32_t index : running) {
        const Record& r = At(index);
        if (r.state == State::Live && r.target == target) return true;
    }
    return false;
}

// Excludes dead records awaiting Sweep, which the size of running would include.
int TweenSystem::ActiveCount() const { return liveCount; }

} // namespace eng
