/*
 * Notes at the end of each frame which screen exists and stamps the time at the next frame's input
 * step, until the menu is marked and the engine told to quit.
 */
#include "app/StartupProbe.h"

#include <chrono>
#include <cstdio>

#include "engine/core/Engine.h"
#include "game/screens/MainMenuPanelController.h"
#include "game/state/SplashPanelController.h"

namespace kurvo {

namespace {

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void StartupProbe::OnInput(eng::Engine& engine) {
    if (done) return;
    // Stamps the first splash frame only; without a splash the mark stays 0.
    if (seenAtEndOfFrame == Seen::Splash && splashShown == 0) splashShown = Now();
    if (seenAtEndOfFrame == Seen::Menu) {
        menuShown = Now();
        done = true;
        std::fprintf(
            stderr,
            "{\"startup\":{\"splash_shown_ns\":%lld,\"splash_left_ns\":%lld,\"menu_shown_ns\":%lld}}\n",
            static_cast<long long>(splashShown), static_cast<long long>(splashLeft),
            static_cast<long long>(menuShown));
        engine.Quit();
    }
}

void StartupProbe::OnEndFrame(eng::Engine& engine) {
    if (done) return;
    const eng::Scene& scene = engine.GetScene();
    // The menu is looked for first, so it wins when both screens exist.
    if (scene.FindObjectOfType<MainMenuPanelController>())
        seenAtEndOfFrame = Seen::Menu;
    else if (scene.FindObjectOfType<SplashPanelController>())
        seenAtEndOfFrame = Seen::Splash;
}

void StartupProbe::OnSceneCleared(eng::Engine&) {
    // Clears before the splash was marked are ignored; a later one overwrites the mark until the
    // menu is shown.
    if (!done && splashShown != 0) splashLeft = Now();
}

}  // namespace kurvo
