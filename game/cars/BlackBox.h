// A car's hazard sensor: entering a wall or a dip is the car's death.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace kurvo {

class PlayerCarMovement;
class AICarMovement;

class BlackBox : public eng::Component {
    ENG_COMPONENT(BlackBox)
public:
    // Exactly one is set: the movement of the car this sensor belongs to.
    eng::Ref<PlayerCarMovement> playerCarMovement;
    eng::Ref<AICarMovement> aiCarMovement;

    // A "Wall" kills and throws the car off; a "Dip" slows it to 40 %, kills it and fires it 1 s later.
    void OnTriggerEnter(eng::Collider& other) override;
};

}  // namespace kurvo
