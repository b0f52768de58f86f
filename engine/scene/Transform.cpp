/*
 * Converts between local and world space by recursing through the parents, and caches one world
 * matrix per transform. Forward conversions apply this level first and then the parent's; inverse
 * ones undo the parent first. World() checks the cache against the current local values and the
 * parent's stamp, so writers of the public fields need not notify anyone.
 */
#include "engine/scene/Transform.h"
#include "engine/scene/GameObject.h"
#include <atomic>
#include <cstring>

namespace eng {

Transform* Transform::Parent() const {
    GameObject* p = owner.Parent();
    return p ? &p->transform : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = localRotation * Vec3::Scale(local, localScale) + localPosition;
    if (const Transform* parent = Parent()) return parent->TransformPoint(p);
    return p;
}

Vec3 Transform::TransformVector(Vec3 local) const {
    Vec3 v = localRotation * Vec3::Scale(local, localScale);
    if (const Transform* parent = Parent()) return parent->TransformVector(v);
    return v;
}

Vec3 Transform::TransformDirection(Vec3 local) const { return GetRotation() * local; }

// An axis scaled to zero gives 0 instead of infinity or NaN: (4, 3, 5) divided by (2, 0, 1) is (2,
// 0, 5).
static Vec3 SafeDivide(Vec3 v, Vec3 s) {
    return {s.x != 0.0f ? v.x / s.x : 0.0f, s.y != 0.0f ? v.y / s.y : 0.0f, s.z != 0.0f ? v.z / s.z : 0.0f};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = world;
    if (const Transform* parent = Parent()) p = parent->InverseTransformPoint(world);
    return SafeDivide(localRotation.Inverse() * (p - localPosition), localScale);
}

Vec3 Transform::InverseTransformVector(Vec3 world) const {
    Vec3 v = world;
    if (const Transform* parent = Parent()) v = parent->InverseTransformVector(world);
    return SafeDivide(localRotation.Inverse() * v, localScale);
}

Vec3 Transform::GetPosition() const {
    if (const Transform* parent = Parent()) return parent->TransformPoint(localPosition);
    return localPosition;
}

void Transform::SetPosition(Vec3 world) {
    if (const Transform* parent = Parent()) localPosition = parent->InverseTransformPoint(world);
    else localPosition = world;
}

Quaternion Transform::GetRotation() const {
    if (const Transform* parent = Parent()) return parent->GetRotation() * localRotation;
    return localRotation;
}

void Transform::SetRotation(Quaternion world) {
    // World rotation is parent * local, so the parent's inverse must go on the left; quaternion
    // products do not commute.
    if (const Transform* parent = Parent()) localRotation = parent->GetRotation().Inverse() * world;
    else localRotation = world;
}

// Multiplies per axis and ignores rotation. Under a parent scaled (2, 1, 1), a child turned 90
// degrees about z still reports 2 on x, though its y axis is the one stretched.
Vec3 Transform::LossyScale() const {
    if (const Transform* parent = Parent()) return Vec3::Scale(parent->LossyScale(), localScale);
    return localScale;
}

namespace {

thread_local uint64_t unchangingPass = 0; // 0: outside one
std::atomic<uint64_t> passCount{0};

} // namespace

// fetch_add returns the old count, so the first pass is 1 and 0 stays free for "outside". Numbers
// do not repeat, so a mark left by an earlier pass cannot match.
void Transform::BeginUnchangingPass() { unchangingPass = passCount.fetch_add(1, std::memory_order_relaxed) + 1; }

void Transform::EndUnchangingPass() { unchangingPass = 0; }

const Transform::WorldCache& Transform::World() const {
    // Stamps come from one counter, so a transform made where a destroyed one
    // lived cannot pass for it.
    static std::atomic<uint64_t> nextStamp{1};
    WorldCache& c = cache;
    const uint64_t pass = unchangingPass;
    if (pass != 0 && c.checkedInPass == pass && c.stamp != 0) return c;
    c.checkedInPass = pass;
    const Transform* parent = Parent();
    // Asking the parent first brings its cache up to date. Stamps start at 1, so 0 stands for
    // having no parent.
    const uint64_t parentStamp = parent ? parent->World().stamp : 0;
    // A bitwise comparison accepts an unchanged NaN, which == would reject for ever, and at worst
    // rebuilds when 0.0 becomes -0.0.
    if (c.stamp != 0 && c.parent == parent && c.parentStamp == parentStamp &&
        std::memcmp(&c.position, &localPosition, sizeof(Vec3)) == 0 &&
        std::memcmp(&c.rotation, &localRotation, sizeof(Quaternion)) == 0 &&
        std::memcmp(&c.scale, &localScale, sizeof(Vec3)) == 0)
        return c;
    // Made exactly as before the cache (the same operations in the same order).
    Vec3 o = TransformPoint({0, 0, 0});
    Vec3 ax = TransformVector({1, 0, 0});
    Vec3 ay = TransformVector({0, 1, 0});
    Vec3 az = TransformVector({0, 0, 1});
    c.world = Matrix4::FromAxes(ax, ay, az, o);
    c.position = localPosition;
    c.rotation = localRotation;
    c.scale = localScale;
    c.parent = parent;
    c.parentStamp = parentStamp;
    c.stamp = nextStamp.fetch_add(1, std::memory_order_relaxed);
    return c;
}

void Transform::LocalToWorldMatrix(float m[16]) const { std::memcpy(m, World().world.m, sizeof(float) * 16); }

} // namespace eng
