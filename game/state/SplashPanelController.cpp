#include "game/state/SplashPanelController.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"

namespace kurvo {

void SplashPanelController::OnStart() {
    eng::Services::App().KeepScreenAwake(true);
    StartRoutine(ShowSplash());
}

eng::Routine SplashPanelController::ShowSplash() {
    co_await eng::WaitSeconds{SPLASH_SECONDS};
    eng::Engine::Current().LoadScene("Game");
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::SplashPanelController, [](eng::TypeBuilder<kurvo::SplashPanelController>&) {});
