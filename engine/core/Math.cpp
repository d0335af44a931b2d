/*
 * Scalar, vector, colour and rotation helpers, all free functions without state. Interpolation
 * clamps t first, so results do not run past either end. Angles enter and leave in degrees and
 * become radians only around the trigonometric calls. Normalize turns near-zero vectors into zero,
 * and LookRotation relies on that to detect degenerate directions.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

float Clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

int AddSaturated(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Addition overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
Color Lerp(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float DeltaAngle(float a, float b) {
    // fmod keeps the sign of its first argument, leaving a value between -360 and 360 that one
    // correction brings into range. From 350 to 10: -340, then +360 gives 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Magnitude(const Vec3& v) {
    return std::sqrt(glm::dot(v, v));
}
float Distance(const Vec3& a, const Vec3& b) {
    return Magnitude(a - b);
}

Vec3 Normalize(const Vec3& v) {
    float m = Magnitude(v);
    if (m < 1e-5f) return Vec3(0);
    return v / m;
}

float Angle(const Vec3& u, const Vec3& v) {
    float denom = std::sqrt(glm::dot(u, u) * glm::dot(v, v));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN.
    float c = std::clamp(glm::dot(u, v) / denom, -1.0f, 1.0f);
    return std::acos(c) * RAD2DEG;
}

float SignedAngle(const Vec3& u, const Vec3& v, const Vec3& axis) {
    float a = Angle(u, v);
    float s = glm::dot(axis, glm::cross(u, v));
    return s < 0 ? -a : a;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * DEG2RAD, Normalize(axis));
}

Quat Euler(float x, float y, float z) {
    return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to stay inside
    // the half-open range.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 ToEuler(const Quat& qIn) {
    // Rotation matrix R = Ry * Rx * Rz; read the angles back from its elements.
    Quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    float sx = -m[2][1];              // R(1,2) = -sin(x)
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);  // R(0,2), R(2,2)
        z = std::atan2(m[0][1], m[1][1]);  // R(1,0), R(1,1)
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * RAD2DEG), Wrap360(y * RAD2DEG), Wrap360(z * RAD2DEG)};
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

Quat LookRotation(const Vec3& dir, const Vec3& up) {
    Vec3 f = Normalize(dir);
    if (Magnitude(f) == 0) return Quat(1, 0, 0, 0);
    Vec3 r = Normalize(glm::cross(up, f));
    // The cross product vanishes when dir is parallel to up. World forward then stands in for up,
    // and if dir lies along that too, world right is used directly.
    if (Magnitude(r) == 0) r = Normalize(glm::cross(Vec3(0, 0, 1), f));
    if (Magnitude(r) == 0) r = Vec3(1, 0, 0);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float QuatAngle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped; the cap at 1
    // keeps acos in its domain.
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * RAD2DEG;
}

}  // namespace eng
