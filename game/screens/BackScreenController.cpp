/*
 * Asks for the screen to stay awake from the start, then polls the back key each frame and passes
 * a press to ScreenController, which opens the quit dialog; without a ScreenController the press
 * is dropped.
 */
#include "game/screens/BackScreenController.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"
#include "game/screens/ScreenController.h"

namespace kurvo {

void BackScreenController::OnStart() {
    eng::Services::App().KeepScreenAwake(true);
}

void BackScreenController::OnFrame() {
    if (!eng::Engine::Current().input.backPressed) return;
    if (auto* screens = ScreenController::Instance()) screens->ActivateQuitDialog(true);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::BackScreenController, [](eng::TypeBuilder<kurvo::BackScreenController>&) {});
