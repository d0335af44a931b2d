// The arithmetic of driving that both kinds of car share: steering from the pointer, forward
// acceleration, the side a target lies on, probe rays, knock-back and the rivals' level boost.
#pragma once
#include "engine/core/Math.h"

namespace kurvo {

// Forward acceleration of every car, units per second squared.
inline constexpr float CAR_ACCELERATION = 10.0f;
// A target closer than this to the car's line (either side) is straight ahead or behind.
inline constexpr float CHASE_SIDE_THRESHOLD = 0.25f;

// Steering direction from the primary pointer: +1 on the right half, -1 on the left half
// (the middle column included), 0 when nothing is held.
float PointerSteering(bool held, float pointerX, float halfScreenWidth);

// Forward speed after one propelled step of the given length.
float AcceleratedSpeed(float appliedSpeed, float topSpeed, float stepLength);

// +1 when the target lies to the right of the car's line, -1 to the left, 0 within the threshold.
float TargetSide(const eng::Vec3& forward, const eng::Vec3& targetDirection, const eng::Vec3& up);

// Probe ray of a rival: 0.2 above the car, 0.9 to one side, aimed 10 degrees outwards.
struct ProbeRay {
    eng::Vec3 origin{0};
    eng::Vec3 direction{0};
};
// side: +1 for the right ray, -1 for the left one.
ProbeRay MakeProbeRay(const eng::Vec3& position, const eng::Vec3& forward, const eng::Vec3& right,
                      float side);

// Push direction away from a contact point: normalised in 3D, then its height dropped, so a
// contact above or below the centre pushes less and one straight above pushes not at all.
eng::Vec3 KnockbackDirection(const eng::Vec3& ownPosition, const eng::Vec3& contactPoint);

// Beyond this level rivals gain nothing more: much stronger, they outrun the arena's hazards and
// their own steering, and a match no longer comes to an end.
inline constexpr int RIVAL_BOOST_LAST_LEVEL = 500;

// What a rival gains over its template at a level: nothing up to level 13, and no more than at
// RIVAL_BOOST_LAST_LEVEL however high the level goes.
struct LevelBoost {
    float mass = 0;
    float speed = 0;
    float rotateSpeed = 0;
};
LevelBoost RivalLevelBoost(int levelNumber);

}  // namespace kurvo
