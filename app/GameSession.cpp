/*
 * Owns the asset library, audio and UI of one run of the game and ties them to an engine that it
 * only refers to. The constructor registers the UI and the scene loader, which has to happen
 * before Start loads the first scene.
 */
#include "app/GameSession.h"

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UiSystem.h"

namespace kurvo {

namespace {
eng::AssetLibrary* assetsLeftToProcessEnd = nullptr;
}  // namespace

GameSession::GameSession(eng::Engine& e, bool headless)
    : engine(e),
      assets(std::make_unique<eng::AssetLibrary>()),
      audio(std::make_unique<eng::AudioSystem>(headless ? eng::AudioBackend::Null : eng::AudioBackend::Device,
                                               e)),
      ui(std::make_unique<eng::ui::UiSystem>()) {
    eng::PhysicsSystem::Of(engine);
    engine.AddSystem(*ui);
    eng::InstallSceneLoader(engine);
}

GameSession::~GameSession() {
    // The scene goes first, while the members are all still alive. The engine then lets go of the
    // UI before its unique_ptr destroys it.
    engine.GetScene().Clear();
    engine.RemoveSystem(*ui);
}

void GameSession::LeaveAssetsToProcessEnd() {
    delete assetsLeftToProcessEnd;  // an earlier session's, should one have been left before
    // After release the session no longer owns the library, so its destructor leaves it standing.
    assetsLeftToProcessEnd = assets.release();
}

void GameSession::Start() {
    engine.LoadScene("Splash");
}

}  // namespace kurvo
