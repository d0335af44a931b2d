/*
 * Sets a match up and answers who is still in it. The start pass resets the shared game state and
 * places the human's car; StartGame then runs the lobby fill as a routine, beside independent
 * timers for the lobby's end, the shields and the track hole. Human and rival cars alike are built
 * by CreateCar, and progress goes out through MatchEvents. The remaining functions search or prune
 * gamePlayCarList, whose entries may be stale, so each is checked before use.
 */
#include "game/match/GameController.h"
#include "game/match/MatchTrace.h"

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/RigidBody.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameLayers.h"
#include "game/match/LobbyRules.h"
#include "game/match/MatchEvents.h"
#include "game/state/GameManager.h"

namespace kurvo {

void GameController::OnCreate() {
    instance = this;
    // The arena's pieces and every car of the match rely on these layers meeting as they should.
    GameLayers::Apply();
}

void GameController::OnStart() {
    // Init has to come first: SpawnPlayerCar reads the car index that Init loads from storage.
    Init();
    SpawnPlayerCar();
}

// Only the confetti needs this, as the shield copies are made under this controller's own
// transform.
void GameController::OnDestroy() {
    // The confetti copies stand at the scene's root, as bursts that play on after the match.
    confetti.DestroyUnshown();
}

void GameController::Init() {
    GameManager& state = *GameManager::Instance();
    state.SetIsPlayerWin(false);
    state.SetLastCollidedPlayerName("");
    // The flag is static and outlives any one controller, so a value left true by an earlier match
    // has to be cleared here.
    gameStarted = false;
    state.SetPlayerCarIndex(DataStorage::RetrievePlayerCarIndex());
}

nlohmann::json CarSizeFields(const eng::GameObject& car) {
    const auto* body = car.GetComponent<eng::RigidBody>();
    return {{"scale", car.GetTransform().lossyScale().x}, {"mass", body ? body->mass() : 0.0f}};
}

// Takes only x and z from `position` and the rotation from the marker, so a respawn can use
// another place but keep the start marker's heading. `carIndex` is not checked here and must be
// valid for CARS_Y_POSITION. Returns null when the template yields no object.
eng::GameObject* GameController::CreateCar(const std::shared_ptr<eng::Template>& carTemplate, int carIndex,
                                           const eng::GameObject& marker, eng::Vec3 position) {
    const eng::Transform& m = marker.GetTransform();
    eng::Vec3 at{position.x, DataCollection::CARS_Y_POSITION[static_cast<size_t>(carIndex)], position.z};
    eng::Transform* parent = carsParent ? &carsParent->GetTransform() : nullptr;
    eng::GameObject* car = eng::Instantiate(carTemplate, at, m.rotation(), parent);
    if (car)
        MatchEvent("spawn", [&] {
            nlohmann::json fields = CarSizeFields(*car);
            fields["car"] = car->Name();
            fields["model"] = carIndex;
            fields["human"] = car->CompareTag(GameConstants::TAG_PLAYER);
            return fields;
        });
    return car;
}

void GameController::SpawnPlayerCar() {
    int c = GameManager::Instance()->PlayerCarIndex();
    if (!playerCarPosition || c < 0 || c >= static_cast<int>(gamePlayerCars.size())) return;
    CreateCar(gamePlayerCars[static_cast<size_t>(c)], c, *playerCarPosition,
              playerCarPosition->GetTransform().position());
}

void GameController::StartGame() {
    int players = DataCollection::ForRound(DataCollection::ROUNDS_PER_CARS,
                                           GameManager::Instance()->CurrentRoundIndex());
    StartRoutine(FillLobby());
    // Timed from the announced player count, not from FillLobby's progress: 5 players give six
    // times INSTRUCTION_WAIT_TIME, while the fill takes about 0.3 s per marker.
    Invoke("HideGameInstructionPanel", LobbyDuration(players));
    eng::Random& random = eng::Engine::Current().random;
    float shieldDelay =
        random.Range(GameConstants::SHIELD_SPAWN_LOWER_TIME, GameConstants::SHIELD_SPAWN_HIGHER_TIME);
    // A draw of 10 gives calls at 10 s and 21 s; SpawnShieldPowerUp cancels the repetition itself
    // after MAX_SHIELDS calls.
    InvokeRepeating("SpawnShieldPowerUp", shieldDelay, shieldDelay + 1.0f);
    float holeDelay =
        random.Range(GameConstants::HOLE_CREATION_LOWER_TIME, GameConstants::HOLE_CREATION_HIGHER_TIME);
    Invoke("MakeHoleInTrack", holeDelay);
}

eng::Routine GameController::FillLobby() {
    const int players = DataCollection::ForRound(DataCollection::ROUNDS_PER_CARS,
                                                 GameManager::Instance()->CurrentRoundIndex());
    // Counted before the loop because each step erases a marker. Testing against the shrinking
    // list would end a fill of four markers after two.
    const int markers = static_cast<int>(aiCarPositionsList.size());
    eng::Random& random = eng::Engine::Current().random;
    for (int i = 0; i < markers; ++i) {
        int k = random.Range(0, static_cast<int>(aiCarPositionsList.size()));
        eng::Ref<eng::GameObject> marker = aiCarPositionsList[static_cast<size_t>(k)];
        // The model and the name are drawn even when no car results, so each step makes the same
        // three draws.
        int m = GetLevelRandomAICarIndex();
        // A marker lost with its object is skipped, but still consumed: no rival starts there.
        eng::GameObject* car = nullptr;
        if (marker && m < static_cast<int>(gameAICars.size()))
            car =
                CreateCar(gameAICars[static_cast<size_t>(m)], m, *marker, marker->GetTransform().position());
        aiCarPositionsList.erase(aiCarPositionsList.begin() + k);
        const std::string name(DataCollection::RANDOM_PLAYER_NAMES[static_cast<size_t>(
            random.Range(0, static_cast<int>(DataCollection::RANDOM_PLAYER_NAMES.size())))]);
        // Renamed after CreateCar, so the "spawn" trace event carries the name the copy was built
        // with.
        if (car) car->SetName(name);
        // The human is player 1, so four markers announce players 2 to 5. The total comes from the
        // round table, not from the marker count.
        MatchEvents::Get().playerJoined.Raise(i + 2, players, name);
        co_await WAIT_FOR_0_3_SECONDS;
    }
    MatchEvents::Get().lobbyFull.Raise();
    // Made after every car, so the cars' components keep running before theirs.
    shields.Make(shieldPowerUpPref, MAX_SHIELDS, &GetTransform());
    // Show hands out a copy only for the template and parent given to Make, so the null parent
    // here has to match the one SpawnConfettiEffects passes.
    confetti.Make(confettiRainbowExpPref, CONFETTI_BURSTS, nullptr);
}

// The upper bound is exclusive and LevelCarModelCount returns at least 1, so the index is never
// negative; level 2 draws from 0 to 4 if TOTAL_GAME_CARS is 5 or more.
int GameController::GetLevelRandomAICarIndex() {
    return eng::Engine::Current().random.Range(
        0, LevelCarModelCount(GameManager::Instance()->CurrentLevelNumber()));
}

void GameController::HideGameInstructionPanel() {
    // Raised before the flag is set, so a handler run by this call still reads gameStarted as
    // false.
    MatchEvents::Get().go.Raise();
    gameStarted = true;
}

// Returns the first marker with no car nearer than 2 units. With markers at x 0 and 10 and a car
// at x 1, the first is taken and the second is returned. If all are taken the first one is used
// anyway; without a first marker the result is the origin.
eng::Vec3 GameController::FindSafePlaceForSpawning() {
    if (playerRespawnOptions.empty() || !playerRespawnOptions[0]) return eng::Vec3(0);
    eng::Vec3 result = playerRespawnOptions[0]->GetTransform().position();
    for (const auto& marker : playerRespawnOptions) {
        if (!marker) continue;
        eng::Vec3 at = marker->GetTransform().position();
        bool free = true;
        for (const auto& car : gamePlayCarList)
            if (car && eng::Distance(car->GetTransform().position(), at) < 2.0f) {
                free = false;
                break;
            }
        if (free) return at;
    }
    return result;
}

// Removes at most one stale entry per call, so two stale entries need two calls. Returning right
// after the erase also avoids using the invalidated iterator.
void GameController::CheckForNullCarEntry() {
    for (auto it = gamePlayCarList.begin(); it != gamePlayCarList.end(); ++it)
        if (!*it) {
            gamePlayCarList.erase(it);
            return;
        }
}

bool GameController::RivalLeft(const eng::GameObject& human) const {
    for (const auto& entry : gamePlayCarList)
        if (eng::GameObject* car = entry.Get(); car && car != &human && !car->IsDestroyed()) return true;
    return false;
}

bool GameController::OffersContinue(const eng::GameObject& human) const {
    // A continue with no rival left would put the human back into a match it could never win.
    const std::function<bool()>& videoReady = MatchEvents::Get().continueVideoReady;
    // `videoReady` is tested before it is called because calling an unset std::function throws.
    // The size counts stale entries too, so five entries rule out a continue even if fewer cars
    // remain. Asking does not use the continue up.
    return !usedGameContinueOption && videoReady && videoReady() &&
           gamePlayCarList.size() < CONTINUE_MAX_CARS && RivalLeft(human);
}

eng::GameObject* GameController::PlayerCar() const {
    // The movement's type belongs to the cars; the match needs only the component's object.
    eng::Component* movement = eng::Ref<eng::Component>::FromId(playerCarObject.RawId()).Get();
    return movement ? &movement->Object() : nullptr;
}

}  // namespace kurvo

// The names given to Invoke, InvokeRepeating and CancelInvoke match Op names below; keep both in
// step when renaming.
ENG_REGISTER_COMPONENT(kurvo::GameController, [](eng::TypeBuilder<kurvo::GameController>& t) {
    using G = kurvo::GameController;
    t.Field("usedGameContinueOption", &G::usedGameContinueOption)
        .Field("shieldCounter", &G::shieldCounter)
        .Field("tempTargets", &G::tempTargets)
        .Field("gameAICars", &G::gameAICars)
        .Field("gamePlayerCars", &G::gamePlayerCars)
        .Field("playerCarPosition", &G::playerCarPosition)
        .Field("playerRespawnOptions", &G::playerRespawnOptions)
        .Field("aiCarPositionsList", &G::aiCarPositionsList)
        .Field("carsParent", &G::carsParent)
        .Field("environmentTrack", &G::environmentTrack)
        .Field("confettiRainbowExpPref", &G::confettiRainbowExpPref)
        .Field("shieldPowerUpPref", &G::shieldPowerUpPref)
        .Field("trackHoleObj", &G::trackHoleObj)
        .Field("obstacleColliderObj", &G::obstacleColliderObj)
        .Field("deepColliderObj", &G::deepColliderObj)
        .Field("existingColliderObjList", &G::existingColliderObjList)
        .Op("Init", &G::Init)
        .Op("SpawnPlayerCar", &G::SpawnPlayerCar)
        .Op("StartGame", &G::StartGame)
        .Op("HideGameInstructionPanel", &G::HideGameInstructionPanel)
        .Op("CheckForNullCarEntry", &G::CheckForNullCarEntry)
        .Op("SpawnShieldPowerUp", &G::SpawnShieldPowerUp)
        .Op("MakeHoleInTrack", &G::MakeHoleInTrack)
        .Op("EnableDeepCollider", &G::EnableDeepCollider)
        .Op("OnTrackHoleMovementComplete", &G::OnTrackHoleMovementComplete)
        .Op("RespawnPlayerCar", &G::RespawnPlayerCar)
        .Op("UpdatePlayerCar", &G::UpdatePlayerCar);
});
