// Drives a rival car: picks targets, chases them, avoids obstacles with two probe rays.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace kurvo {

class AICarMovement : public eng::Component {
    ENG_COMPONENT(AICarMovement)
public:
    bool isShielded = false;
    eng::Ref<eng::GameObject> lastCollidedEnemy;
    float appliedSpeed = 0;
    eng::Ref<eng::GameObject> targetPlayer;
    eng::Vec3 targetPosition{0};
    float speed = 10;
    bool isDead = false;
    float rotateSpeed = 200;
    float detectDistance = 3;

    void AssignTargetPlayer();
    void Rotate(float rotateDirection);
    float ChaseAngle(eng::Vec3 forward, eng::Vec3 targetDirection, eng::Vec3 up);
    void DoSkidTrail(float rotateDirection);
    void EnemyDied();
};

}  // namespace kurvo
