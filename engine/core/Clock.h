// The game clock: scaled and unscaled time, frame time, fixed physics step.
#pragma once
#include <cstdint>

namespace eng {

struct GameClock {
    static constexpr float STEP_LENGTH = 0.02f;
    static constexpr float MAX_FRAME_TIME = 0.1f;
    static constexpr int MAX_STEPS_PER_FRAME = 5;

    double time = 0;  // scaled seconds since start
    double unscaledTime = 0;
    float timeScale = 1;
    float deltaTime = 0;  // scaled frame time; the step length inside a physics step
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = STEP_LENGTH;
    double physicsAccumulator = 0;
    double fixedTime = 0;  // scaled time of the last physics step
    int64_t frameCount = 0;
    int64_t stepCount = 0;
    bool inPhysicsStep = false;
    float frameDeltaTime = 0;  // scaled frame time kept while a step overrides deltaTime
};

}  // namespace eng
