// Sets the human's car up (colour, winner flag, rank) and turns the player's touch into steering.
#pragma once
#include "engine/core/Component.h"

namespace eng {
class Material;
}

namespace kurvo {

class PlayerCarMovement;

class PlayerCarController : public eng::Component {
    ENG_COMPONENT(PlayerCarController)
public:
    static inline eng::Ref<PlayerCarController> instance;
    static PlayerCarController* Instance() { return instance.Get(); }
    static inline bool isHumanPlayerWinner = false;

    float halfScreenWidth = 0;
    bool isCarFired = false;
    eng::Ref<PlayerCarMovement> carMovement;

    void EnableCarEngineSound(bool flag);
    eng::Material* GetCarChassisMaterial();
    void HumanPlayerWin();
};

}  // namespace kurvo
