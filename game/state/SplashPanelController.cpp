#include "game/state/SplashPanelController.h"

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"

namespace kurvo {

void SplashPanelController::OnStart() {
    eng::Services::App().KeepScreenAwake(true);
    StartRoutine(ShowSplash());
    StartRoutine(ReadGameScene());
}

eng::Routine SplashPanelController::ShowSplash() {
    co_await eng::WaitSeconds{SPLASH_SECONDS};
    eng::Engine::Current().LoadScene("Game");
}

eng::Routine SplashPanelController::ReadGameScene() {
    // Once the splash is on screen, while it holds: reading the game's templates is most of the
    // wait for the main menu, and the menu then only has to build them.
    co_await eng::NextFrame{};
    // A scene that cannot be read is reported by the load after the hold, which meets the same error.
    eng::PreloadScene("Game", eng::AssetLibrary::Current());
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::SplashPanelController, [](eng::TypeBuilder<kurvo::SplashPanelController>&) {});
