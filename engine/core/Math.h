// Vector, quaternion and colour helpers for a left-handed world: x right, y up, z forward.
// A positive rotation about +y turns +z toward +x (clockwise seen from above). Angles are degrees.
// Euler angles (x, y, z) compose as q = qy * qx * qz: z first, then x, then y.
#pragma once
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 180.0f / PI;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    bool operator==(const Color&) const = default;
};

float Clamp01(float t);
// a + b, held at the int's limits instead of wrapping.
int AddSaturated(int a, int b);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
Color Lerp(const Color& a, const Color& b, float t);
float MoveTowards(float current, float target, float maxDelta);
// Shortest-path interpolation between two angles in degrees, t clamped to [0, 1].
float LerpAngle(float a, float b, float t);
// Signed difference b - a wrapped to (-180, 180].
float DeltaAngle(float a, float b);
// Unsigned angle between two vectors in degrees, 0..180; 0 when either is zero.
float Angle(const Vec3& u, const Vec3& v);
// Angle from u to v about the axis, in degrees, -180..180.
float SignedAngle(const Vec3& u, const Vec3& v, const Vec3& axis);
// Unit vector, or the zero vector for a (near-)zero input; never NaN.
Vec3 Normalize(const Vec3& v);
float Magnitude(const Vec3& v);
float Distance(const Vec3& a, const Vec3& b);

Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& e) {
    return Euler(e.x, e.y, e.z);
}
// Euler angles in degrees, each in [0, 360), such that Euler(ToEuler(q)) == q.
Vec3 ToEuler(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
Quat Slerp(const Quat& a, const Quat& b, float t);  // t clamped
// Rotation whose forward (+z) looks along dir with the given up; identity for a zero dir.
Quat LookRotation(const Vec3& dir, const Vec3& up = Vec3(0, 1, 0));
float QuatAngle(const Quat& a, const Quat& b);

inline Vec3 Forward() {
    return {0, 0, 1};
}
inline Vec3 Up() {
    return {0, 1, 0};
}
inline Vec3 Right() {
    return {1, 0, 0};
}

}  // namespace eng
