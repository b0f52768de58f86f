#pragma once
#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"

namespace eng {

class GameObject;

// Position, rotation and scale of one object relative to its parent. World
// values are composed through the parent chain on request (trees here are shallow).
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

    Vec3 Up() const { return GetRotation() * Vec3{0.0f, 1.0f, 0.0f}; }
    Vec3 Right() const { return GetRotation() * Vec3{1.0f, 0.0f, 0.0f}; }

private:
    GameObject& owner;
};

} // namespace eng
