/*
 * Stateless driving formulas whose results depend on their arguments and fixed constants alone.
 */
#include "game/cars/DrivingMath.h"

#include <algorithm>
#include <cmath>

namespace kurvo {

float PointerSteering(bool held, float pointerX, float halfScreenWidth) {
    if (!held) return 0;
    return pointerX > halfScreenWidth ? 1.0f : -1.0f;
}

float AcceleratedSpeed(float appliedSpeed, float topSpeed, float stepLength) {
    // From 9.9 with a top speed of 10, a 0.02 s step reaches 10.1 and is cut to 10. A lowered top
    // speed takes effect at once.
    return std::min(appliedSpeed + CAR_ACCELERATION * stepLength, topSpeed);
}

float TargetSide(const eng::Vec3& forward, const eng::Vec3& targetDirection, const eng::Vec3& up) {
    // With up along y and forward along z the cross product is +x, so a target direction of (0.2,
    // 0, 5) gives 0.2 and counts as straight ahead.
    float s = glm::dot(glm::cross(up, forward), targetDirection);
    if (std::fabs(s) < CHASE_SIDE_THRESHOLD) return 0;
    return s > 0 ? 1.0f : -1.0f;
}

ProbeRay MakeProbeRay(const eng::Vec3& position, const eng::Vec3& forward, const eng::Vec3& right,
                      float side) {
    ProbeRay ray;
    ray.origin = position + eng::Up() * 0.2f + right * (0.9f * side);
    ray.direction = eng::AngleAxis(10.0f * side, eng::Up()) * forward;
    return ray;
}

eng::Vec3 KnockbackDirection(const eng::Vec3& ownPosition, const eng::Vec3& contactPoint) {
    eng::Vec3 n = eng::Normalize(ownPosition - contactPoint);
    return {n.x, 0, n.z};
}

LevelBoost RivalLevelBoost(int levelNumber) {
    if (levelNumber < 14) return {};
    // Level 14 gives b = 1; level 500 and above give 487, a speed gain of 243.5.
    const float b = static_cast<float>(std::min(levelNumber, RIVAL_BOOST_LAST_LEVEL) - 13);
    return {0.1f * b, 0.5f * b, 0.25f * b};
}

}  // namespace kurvo
