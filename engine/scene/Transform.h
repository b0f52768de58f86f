#pragma once
#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include <cstdint>

namespace eng {

class GameObject;

// Position, rotation and scale of one object relative to its parent. World
// values are composed through the parent chain on request (trees here are shallow);
// the world matrix is kept from one request to the next for as long as these
// local values, the parent and the parent's world matrix stay the same.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner(owner) {}

    Vec3 localPosition{};
    Quaternion localRotation{};
    Vec3 localScale{1.0f, 1.0f, 1.0f};

    GameObject& Owner() const { return owner; }
    Transform* Parent() const;

    Vec3 GetPosition() const;
    void SetPosition(Vec3 world);
    Quaternion GetRotation() const;
    void SetRotation(Quaternion world);
    Vec3 LossyScale() const;

    // Local point to world and back.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    // Direction without translation or scale.
    Vec3 TransformDirection(Vec3 local) const;
    // Vector with rotation and scale but no translation.
    Vec3 TransformVector(Vec3 local) const;
    Vec3 InverseTransformVector(Vec3 world) const;

    // Column-major 4x4 matrix (for renderers).
    void LocalToWorldMatrix(float out[16]) const;
    Matrix4 LocalToWorld() const {
        Matrix4 r;
        LocalToWorldMatrix(r.m);
        return r;
    }

    // Between these two calls (on this thread) no transform may change: each
    // kept world matrix is checked against its local values once and then
    // trusted, so a parent shared by many drawn objects is checked once. The
    // renderer's draw loop uses it.
    static void BeginUnchangingPass();
    static void EndUnchangingPass();

    Vec3 Up() const { return GetRotation() * Vec3{0.0f, 1.0f, 0.0f}; }
    Vec3 Right() const { return GetRotation() * Vec3{1.0f, 0.0f, 0.0f}; }

private:
    // The local values (bit for bit), parent and parent stamp the cached
    // matrix was made from. The local values are plain fields anyone may
    // write, so a request compares them rather than trusting a flag; a change
    // anywhere up the chain gives the parent a new stamp, which makes every
    // matrix below it stale.
    struct WorldCache {
        Vec3 position;
        Quaternion rotation;
        Vec3 scale;
        const Transform* parent = nullptr;
        uint64_t parentStamp = 0;
        uint64_t stamp = 0; // 0: nothing cached
        uint64_t checkedInPass = 0;
        Matrix4 world;
    };
    const WorldCache& World() const;

    GameObject& owner;
    mutable WorldCache cache;
};

} // namespace eng
