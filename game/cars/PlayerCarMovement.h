// Drives the human's car: propulsion on physics steps, steering, drift, lean, wheels, skid trails
// and the engine and skid sounds.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace kurvo {

class PlayerCarMovement : public eng::Component {
    ENG_COMPONENT(PlayerCarMovement)
public:
    bool isShielded = false;
    eng::Ref<eng::GameObject> lastCollidedEnemy;
    float appliedSpeed = 0;
    // Copy of the sound setting; the pause and settings dialogs write it directly.
    bool enableGameSounds = false;
    float speed = 10;
    bool isDead = false;
    float rotateSpeed = 200;

    void Rotate(float rotateDirection);
    void DoSkidTrail(float rotateDirection);
    void PlayerDied();
};

}  // namespace kurvo
