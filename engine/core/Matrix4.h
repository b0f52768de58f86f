/*
 * Builds, combines and applies 4x4 transforms for column vectors, with the translation in the last
 * column. TRS goes through FromAxes, which writes all sixteen entries, while Translate and Ortho
 * start from the default matrix and change only some.
 */
#pragma once
#include "engine/core/Quaternion.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"

namespace eng {

// Column-major 4x4 matrix, as GL expects it: m[column * 4 + row].
struct Matrix4 {
    // The default must stay the identity: Translate and Ortho leave the other entries as they find
    // them.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 Identity() { return {}; }

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }

    // The right-hand matrix acts first: (a * b) applied to a point equals a applied to the result
    // of b.
    Matrix4 operator*(const Matrix4& o) const {
        Matrix4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0.0f;
                for (int k = 0; k < 4; ++k) s += At(rr, k) * o.At(k, c);
                r.At(rr, c) = s;
            }
        return r;
    }

    // Takes p as having w = 1, so the translation counts. Affine matrices give w = 1 and skip the
    // division; a w of 0 returns the undivided values.
    Vec3 MultiplyPoint(Vec3 p) const {
        float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
        float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
        float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
        float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
        return w != 0.0f && w != 1.0f ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
    }

    static Matrix4 Translate(Vec3 t) {
        Matrix4 r;
        r.At(0, 3) = t.x;
        r.At(1, 3) = t.y;
        r.At(2, 3) = t.z;
        return r;
    }

    // Scales first, then rotates, then translates. Each scaled unit axis is turned by q and
    // becomes a column, so q must have unit length or it would add a scale of its own.
    static Matrix4 TRS(Vec3 t, Quaternion q, Vec3 s) {
        Vec3 ax = q * Vec3{s.x, 0, 0};
        Vec3 ay = q * Vec3{0, s.y, 0};
        Vec3 az = q * Vec3{0, 0, s.z};
        return FromAxes(ax, ay, az, t);
    }

    // The images of the three unit axes, then the translation.
    static Matrix4 FromAxes(Vec3 ax, Vec3 ay, Vec3 az, Vec3 t) {
        Matrix4 r;
        r.m[0] = ax.x;
        r.m[1] = ax.y;
        r.m[2] = ax.z;
        r.m[3] = 0;
        r.m[4] = ay.x;
        r.m[5] = ay.y;
        r.m[6] = ay.z;
        r.m[7] = 0;
        r.m[8] = az.x;
        r.m[9] = az.y;
        r.m[10] = az.z;
        r.m[11] = 0;
        r.m[12] = t.x;
        r.m[13] = t.y;
        r.m[14] = t.z;
        r.m[15] = 1;
        return r;
    }

    // Maps the box [left,right]x[bottom,top]x[near,far] to GL clip space.
    static Matrix4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
        Matrix4 r;
        // The extents are divisors, so none may be zero. With left 0 and right 800, x = 0 maps to
        // -1 and x = 800 to 1.
        r.At(0, 0) = 2.0f / (right - left);
        r.At(1, 1) = 2.0f / (top - bottom);
        // The minus sign makes the view look down -z: with zNear 0 and zFar 10, z = 0 maps to -1
        // and z = -10 to 1.
        r.At(2, 2) = -2.0f / (zFar - zNear);
        r.At(0, 3) = -(right + left) / (right - left);
        r.At(1, 3) = -(top + bottom) / (top - bottom);
        r.At(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }

    // Exact comparison: the same transform computed in two ways may differ by rounding.
    bool operator==(const Matrix4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
};

} // namespace eng
