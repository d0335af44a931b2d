/*
 * Averages the frame rate over short windows of browser time and, while a trace is active, closes
 * each window with one record that also tells where the pointer and the human's car are.
 */
#include "app/web/WebTraceProbe.h"

#include <emscripten.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/match/GameController.h"

namespace kurvo {

namespace {
constexpr double WINDOW_MS = 250.0;
}

void WebTraceProbe::OnEndFrame(eng::Engine& engine) {
    const double now = emscripten_get_now();
    if (frames++ == 0) windowStart = now;
    if (now - windowStart < WINDOW_MS || !eng::Trace::Active()) return;
    // The first call only starts the clock, so 16 calls over 250 ms hold 15 intervals: 60 fps.
    const double fps = 1000.0 * (frames - 1) / (now - windowStart);
    frames = 0;
    nlohmann::json fields{{"fps", std::round(fps * 10) / 10},
                          {"held", engine.input.pointerHeld},
                          {"x", engine.input.pointerPosition.x},
                          {"width", engine.input.screenWidth}};
    // With no match or no car, the record still goes out, without "yaw" and "dead".
    if (GameController* match = GameController::instance.Get())
        if (PlayerCarMovement* car = match->playerCarObject.Get()) {
            fields["yaw"] = car->GetTransform().eulerAngles().y;
            if (car->isDead) fields["dead"] = true;
        }
    eng::Trace::Emit("probe", std::move(fields));
}

}  // namespace kurvo
