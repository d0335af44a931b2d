// The match controller during play: shields, the track hole, bringing the human's car back or
// replacing it, and the human's win.
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "game/data/DataCollection.h"
#include "game/match/GameController.h"
#include "game/match/MatchEvents.h"
#include "game/match/MatchTrace.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

constexpr float SHIELD_HEIGHT = 1.5f;
constexpr float HOLE_DEPTH = -6.0f;
constexpr float HOLE_SINK_TIME = 4.0f;
constexpr float DEEP_COLLIDER_DELAY = 2.0f;

void Switch(const eng::Ref<eng::GameObject>& object, bool on) {
    if (eng::GameObject* o = object.Get()) o->SetActive(on);
}

}  // namespace

void GameController::SpawnShieldPowerUp() {
    if (!tempTargets.empty()) {
        const int k = eng::Engine::Current().random.Range(0, static_cast<int>(tempTargets.size()));
        if (eng::GameObject* point = tempTargets[static_cast<size_t>(k)].Get()) {
            const eng::Vec3 at = point->GetTransform().position();
            shields.Show(shieldPowerUpPref, {at.x, SHIELD_HEIGHT, at.z}, eng::Quat(1, 0, 0, 0),
                         &GetTransform());
            MatchEvent("shield", [&] { return nlohmann::json{{"x", at.x}, {"z", at.z}}; });
        }
    }
    ++shieldCounter;
    if (shieldCounter >= MAX_SHIELDS) CancelInvoke("SpawnShieldPowerUp");
}

void GameController::MakeHoleInTrack() {
    MatchEvent("hole");
    Switch(obstacleColliderObj, true);
    MatchEvents::Get().holeOpening.Raise();
    if (eng::GameObject* piece = trackHoleObj.Get()) {
        eng::Ref<GameController> self(this);
        eng::Tweens(eng::Engine::Current()).MoveY(piece->GetTransform(), HOLE_DEPTH, HOLE_SINK_TIME, [self] {
            if (GameController* match = self.Get()) match->OnTrackHoleMovementComplete();
        });
    }
    Invoke("EnableDeepCollider", DEEP_COLLIDER_DELAY);
}

void GameController::EnableDeepCollider() {
    Switch(deepColliderObj, true);
}

void GameController::OnTrackHoleMovementComplete() {
    Switch(trackHoleObj, false);
    for (const auto& collider : existingColliderObjList) Switch(collider, false);
}

void GameController::RespawnPlayerCar() {
    const eng::Vec3 at = FindSafePlaceForSpawning();
    const int c = GameManager::Instance()->PlayerCarIndex();
    if (!playerCarPosition || c < 0 || c >= static_cast<int>(gamePlayerCars.size())) return;
    eng::GameObject* car = CreateCar(gamePlayerCars[static_cast<size_t>(c)], c, *playerCarPosition, at);
    if (car)
        MatchEvent("respawn", [&] {
            nlohmann::json fields = CarSizeFields(*car);
            fields["car"] = car->Name();
            fields["x"] = at.x;
            fields["z"] = at.z;
            return fields;
        });
}

// The old car's entry stays in the match list and turns stale at the end of the frame.
void GameController::UpdatePlayerCar() {
    if (eng::GameObject* current = PlayerCar()) GetScene().Destroy(*current);
    SpawnPlayerCar();
}

void GameController::HumanWon() {
    if (!PlayerCar()) return;
    eng::Log::Debug("Human Player Winner");
    GameManager* state = GameManager::Instance();
    state->SetIsPlayerWin(true);
    // The winner is the last car in play, whatever entries of cars on their way out the list
    // still holds (a rival that went without dying is removed only at the end of the frame).
    state->SetPlayerCarRank(1);
    MatchEvent("won", [&] { return nlohmann::json{{"rank", state->PlayerCarRank()}}; });
    StartRoutine(SpawnConfettiEffects());
    MatchEvents::Get().humanWon.Raise();
}

// Each burst reads the car's position anew, so the bursts follow a car that still moves.
eng::Routine GameController::SpawnConfettiEffects() {
    eng::Random& random = eng::Engine::Current().random;
    for (int i = 0; i < CONFETTI_BURSTS; ++i) {
        if (eng::GameObject* human = PlayerCar()) {
            const eng::Vec3 p = human->GetTransform().position();
            const float dy = random.Range(4.0f, 8.0f);
            const float dx = random.Range(-6.0f, 6.0f);
            confetti.Show(confettiRainbowExpPref, {p.x + dx, p.y + dy, p.z}, eng::Quat(1, 0, 0, 0), nullptr);
        }
        co_await eng::WaitSeconds{random.Range(0.5f, 1.5f)};
    }
}

}  // namespace kurvo
