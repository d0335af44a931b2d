// Drives a rival car: picks targets, chases them, avoids obstacles with two probe rays.
#pragma once
#include <cstdint>

#include "game/cars/CarMovement.h"

namespace kurvo {

class AICarController;

class AICarMovement : public CarMovement {
    ENG_COMPONENT(AICarMovement)
public:
    eng::Ref<AICarController> carController;
    float elapsedTargetFollowTime = 0;
    eng::Ref<eng::GameObject> targetPlayer;
    eng::Vec3 targetPosition{0};
    eng::Ref<eng::GameObject> shieldObj;
    float chaseAngle = 0;
    eng::Vec2 chaseAngleRange{0, 30};
    bool avoidObstacles = true;
    float detectDistance = 3;
    // Bit i set for physics layer i.
    int obstaclesLayers = 0;

    // Seconds of physics steps after a start or a hit before the rival drives and steers again.
    static constexpr float START_WAIT = 0.4f;

    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnContactEnter(const eng::Contact& contact) override;

    void SetCarProperties();
    void AssignTargetPlayer();
    void TakeTurn();
    // One steering update: -1 left, 0 straight, +1 right. Called once per physics step.
    void Rotate(float rotateDirection);
    float ChaseAngle(eng::Vec3 forward, eng::Vec3 targetDirection, eng::Vec3 up);

    // The rival's death; the steps it shares with the human's are in CarElimination.h.
    void EnemyDied();
    // A dead car that missed the ground below the arena explodes once it has fallen past it.
    void FireIfLost();
    // Reaching the temporary target it chases sends the rival to a new one; a shield pick-up is
    // taken (CarMovement::TakeShield).
    void OnTriggerEnter(eng::Collider& other) override;

protected:
    float CollisionImpulse() const override;
    eng::GameObject* ShieldBubble() const override;
    float ShieldSpeedIncrease() const override;

private:
    bool TargetIsDead() const;
    // True when the probe ray on that side (+1 right, -1 left) meets an obstacle.
    bool ProbeHits(float side) const;

    // The way an avoidance turn went (-1 left, +1 right), 0 once neither ray sees anything: the
    // turn goes on that way while an obstacle is seen, so that the two rays cannot hand the car
    // back and forth with its nose against a pillar.
    float avoidingTurn = 0;
    // A rival propelled into a pillar is held there by the contact whatever it steers: once it has
    // hardly moved for STUCK_TIME it backs off for BACK_OFF_TIME, turning away as it goes.
    void BackOffWhenStuck(float stepLength);
    static constexpr float STUCK_TIME = 0.5f;
    static constexpr float BACK_OFF_TIME = 0.6f;
    // Backing off goes at this share of the speed the rival was driven at.
    static constexpr float BACK_OFF_SPEED_SHARE = 0.5f;
    float stuckTime = 0;
    float drivenSinceCheck = 0;
    float backOffTime = 0;
    eng::Vec3 checkedAt{0};
};

}  // namespace kurvo
