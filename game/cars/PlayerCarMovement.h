// Drives the human's car: propulsion on physics steps, steering, drift, lean, wheels, skid trails
// and the engine and skid sounds.
#pragma once
#include "game/cars/CarMovement.h"

namespace eng {
class AudioSource;
}

namespace kurvo {

class PlayerCarMovement : public CarMovement {
    ENG_COMPONENT(PlayerCarMovement)
public:
    float elapsedSkidPitch = 0;
    float elapsedEnginePitch = 0;
    // Copy of the sound setting; the pause and settings dialogs write it directly.
    bool enableGameSounds = false;
    eng::Ref<eng::AudioSource> engineAS;
    eng::Ref<eng::AudioSource> collisionAS;
    eng::Ref<eng::AudioSource> skidAS;

    // Seconds of physics steps after a start or an impact before the car is propelled again.
    static constexpr float START_WAIT = 0.2f;

    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnContactEnter(const eng::Contact& contact) override;

    // One steering update: -1 left, 0 straight, +1 right. Called once per rendered frame.
    void Rotate(float rotateDirection);

    // The human's death; the steps it shares with a rival's are in CarElimination.h.
    void PlayerDied();
    // A dead car that missed the ground below the arena explodes once it has fallen past it.
    void FireIfLost();
    // A shield pick-up is taken (CarMovement::TakeShield).
    void OnTriggerEnter(eng::Collider& other) override;

protected:
    float CollisionImpulse() const override;
    eng::GameObject* ShieldBubble() const override;
    float ShieldSpeedIncrease() const override;

private:
    void UpdateSkidSound(float frameTime);
};

}  // namespace kurvo
