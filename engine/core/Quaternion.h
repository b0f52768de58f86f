/*
 * Builds rotations from an axis and an angle, chains them, applies them to vectors and blends
 * them. Angles come in and go out in degrees, while the trigonometry runs in radians. Rotating a
 * vector and Inverse count on unit length, which the constructor does not enforce; Normalized
 * restores it.
 */
#pragma once
#include "engine/core/Mathf.h"
#include "engine/core/Vec3.h"
#include <cmath>

namespace eng {

// Unit quaternion. The game turns things about z only, but the type stays general.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {}; }

    static Quaternion AngleAxis(float degrees, Vec3 axis) {
        // The axis may have any length except near zero, where Normalized returns the zero vector
        // and no direction is left.
        Vec3 n = axis.Normalized();
        // Quaternions store half the angle: 90 degrees about z gives z and w of about 0.707.
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    static Quaternion FromZ(float degrees) { return AngleAxis(degrees, {0.0f, 0.0f, 1.0f}); }

    // Angle about z in degrees, in (-180, 180].
    float ZDegrees() const {
        // q and -q are the same turn: fold 2*atan2's (-360, 360] into one turn.
        float d = 2.0f * std::atan2(z, w) * Mathf::Rad2Deg;
        // For example, a raw 270 becomes -90.
        if (d > 180.0f) d -= 360.0f;
        if (d <= -180.0f) d += 360.0f;
        return d;
    }

    // The right-hand turn acts first, so the order of the operands matters.
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }

    // Rotates with two cross products instead of building a matrix. A turn of 90 degrees about z
    // takes (1, 0, 0) to (0, 1, 0).
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }

    // The conjugate, which equals the inverse only at unit length.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }

    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    Quaternion Normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        return m > 0.0f ? Quaternion{x / m, y / m, z / m, w / m} : Identity();
    }

    // Interpolates along the shorter of the two arcs.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) {
        t = Mathf::Clamp01(t);
        float d = Dot(a, b);
        // b and -b are the same turn, but a negative dot means b is on the far side; flipping it
        // gives the shorter arc.
        if (d < 0.0f) {
            b = {-b.x, -b.y, -b.z, -b.w};
            d = -d;
        }
        // For nearly equal turns sin(theta) approaches zero and would spoil the division below, so
        // blend linearly and restore the length.
        if (d > 0.9995f) {
            return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                              a.w + (b.w - a.w) * t}
                .Normalized();
        }
        float theta = std::acos(d);
        float s = std::sin(theta);
        float wa = std::sin((1.0f - t) * theta) / s;
        float wb = std::sin(t * theta) / s;
        return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    }

    // Compares components, so q and -q count as different although they turn alike.
    bool operator==(const Quaternion&) const = default;
};

} // namespace eng
