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
    // Only real changes, so that the physics refilters its pairs only when something differs.
    auto set = [](int a, int b, bool collide) {
        if (Layers::Collides(a, b) != collide) Layers::SetCollision(a, b, collide);
    };
    for (int other = 0; other < Layers::COUNT; ++other) {
        set(HAZARD_MARK, other, false);
        set(CAR_SENSOR, other, other == HAZARD);
        set(HAZARD, other, other == CAR_SENSOR);
        set(PICKUP, other, other == CAR);
    }
}

}  // namespace kurvo
