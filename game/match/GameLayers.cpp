#include "game/match/GameLayers.h"

#include "engine/physics/Layers.h"

namespace kurvo {

void GameLayers::Apply() {
    using eng::Layers;
    Layers::SetName(CAR, "Car");
    Layers::SetName(CAR_SENSOR, "CarSensor");
    Layers::SetName(OBSTACLE, "Obstacle");
    Layers::SetName(HAZARD_MARK, "HazardMark");
    Layers::SetName(HAZARD, "Hazard");
    Layers::SetName(PICKUP, "Pickup");
    for (int other = 0; other < Layers::COUNT; ++other) {
        Layers::SetCollision(HAZARD_MARK, other, false);
        Layers::SetCollision(CAR_SENSOR, other, other == HAZARD);
        Layers::SetCollision(HAZARD, other, other == CAR_SENSOR);
        Layers::SetCollision(PICKUP, other, other == CAR);
    }
}

}  // namespace kurvo
