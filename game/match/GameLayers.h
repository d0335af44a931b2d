// The physics layers of a match and which of them meet. Car and arena templates use these layer
// numbers; the collision matrix keeps each kind of trigger to the one collider meant to meet it.
#pragma once
#include <cstdint>

namespace kurvo {

struct GameLayers {
    static constexpr int DEFAULT = 0;       // the track and the ground below it
    static constexpr int CAR = 8;           // car bodies
    static constexpr int CAR_SENSOR = 9;    // a car's hazard sensor
    static constexpr int OBSTACLE = 10;     // solid arena obstacles: pillars, the hole's barrier
    static constexpr int HAZARD_MARK = 11;  // seen only by the rivals' probe rays: edges, dips
    static constexpr int HAZARD = 12;       // "Wall" and "Dip" triggers, met only by hazard sensors
    static constexpr int PICKUP = 13;       // shield pick-ups and temporary target points, met by car bodies

    // What a rival's probe rays look for.
    static constexpr uint32_t RIVAL_OBSTACLES = (1u << OBSTACLE) | (1u << HAZARD_MARK);

    // Names the layers and sets the matrix; repeatable.
    static void Apply();
};

}  // namespace kurvo
