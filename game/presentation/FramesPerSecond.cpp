/*
 * Adds up frame times and, once the interval has passed, blends the latest one into an average and
 * shows its inverse, rounded up.
 */
#include "game/presentation/FramesPerSecond.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"

namespace kurvo {

void FramesPerSecond::OnFrame() {
    Tick(eng::Time().deltaTime);
}

void FramesPerSecond::Tick(float dt) {
    elapsedTime += dt;
    if (elapsedTime < REFRESH_INTERVAL) return;
    elapsedTime = 0;
    // Moves a tenth of the way: from 0.020, a step of 0.030 gives 0.021.
    deltaTime += (dt - deltaTime) * SMOOTHING;
    // A zero average has no inverse to show.
    if (deltaTime <= 0) return;
    if (eng::ui::Text* text = fpsText.Get())
        text->SetText(std::to_string(static_cast<long>(std::ceil(1.0f / deltaTime))));
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::FramesPerSecond, [](eng::TypeBuilder<kurvo::FramesPerSecond>& t) {
    t.Field("elapsedTime", &kurvo::FramesPerSecond::elapsedTime)
        .Field("deltaTime", &kurvo::FramesPerSecond::deltaTime)
        .Field("fpsText", &kurvo::FramesPerSecond::fpsText);
});
