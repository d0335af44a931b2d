// A car's knock-out in a fixed order: it dies (freed to tumble, off the match list, its last
// hitter credited), it is thrown off or slowed down, it explodes and darkens, and 2 s after the
// explosion it is removed. Also the growth of the credited car, the shield pick-up and the win.
#include "game/cars/CarElimination.h"

#include <algorithm>
#include <type_traits>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/ads/AdMobAdsController.h"
#include "game/cars/AICarController.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/match/MatchTrace.h"
#include "game/screens/GameHUDController.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

constexpr float REMOVE_DELAY = 2.0f;
constexpr float GROWTH = 0.2f;
constexpr float GROWTH_LIFT = 0.18f;
constexpr float DETECT_DISTANCE_GROWTH = 0.25f;
// Far below every ground under an arena: a dead car this deep has missed them all and would fall for
// ever, never explode, never be removed, and hold its match open.
constexpr float LOST_DEPTH = -40.0f;
// A knock-out's explosion and one more: a dead car that bounces on the ground explodes again
// while its first smoke still rises (the death effect plays for up to 3.7 s).
constexpr int EFFECT_COPIES_PER_CAR = 2;

template <class Visit>
void VisitMaterials(eng::GameObject* object, Visit&& visit) {
    if (!object) return;
    if (auto* renderer = object->GetComponent<eng::MeshRenderer>())
        for (const auto& m : renderer->materials()) visit(m);
}

// The materials a burning car darkens: its chassis renderer's own copies, then those of each
// wheel's visible first child, in wheel order.
template <class Visit>
void VisitBurntMaterials(eng::GameObject* chassisRenderer, const CarMovement& movement, Visit&& visit) {
    VisitMaterials(chassisRenderer, visit);
    for (const auto& wheel : movement.wheels)
        if (eng::GameObject* w = wheel.Get(); w && w->GetTransform().childCount() > 0)
            VisitMaterials(&w->GetTransform().GetChild(0)->Object(), visit);
}

// With the scale the car's body is drawn at, which a spawn pop left half-way would shrink.
void TraceDeath(const CarMovement& car, const eng::GameObject* lastHitter) {
    MatchEvent("died", [&] {
        const eng::GameObject* drawn = car.carBase.Get();
        const eng::RigidBody* body = car.myBody.Get();
        return nlohmann::json{{"car", car.Object().Name()},
                              {"by", lastHitter ? nlohmann::json(lastHitter->Name()) : nlohmann::json()},
                              {"scale", (drawn ? drawn : &car.Object())->GetTransform().lossyScale().x},
                              {"mass", body ? body->mass() : 0.0f}};
    });
}

void RemoveFromMatchList(GameController* match, const eng::GameObject& car) {
    if (!match) return;
    auto& list = match->gamePlayCarList;
    auto it = std::find_if(list.begin(), list.end(),
                           [&car](const eng::Ref<eng::GameObject>& e) { return e.Get() == &car; });
    if (it != list.end()) list.erase(it);
}

// Fires the car where it is and stops it there.
template <class Controller>
void BlastAndStop(Controller& controller) {
    controller.StartRoutine(controller.BlastCar(0));
    if (eng::RigidBody* body = controller.myBody.Get()) {
        body->SetVelocity(eng::Vec3(0));
        body->SetAngularVelocity(eng::Vec3(0));
    }
}

// The ground below the arena fires the car; lying on "UnderGround" it also stops where it is.
template <class Controller>
void GroundContact(Controller& controller, const eng::Contact& contact) {
    eng::GameObject* other = contact.gameObject.Get();
    if (!other) return;
    if (other->CompareTag(GameConstants::TAG_FIELD)) {
        controller.StartRoutine(controller.BlastCar(0));
    } else if (other->CompareTag(GameConstants::TAG_UNDER_GROUND)) {
        BlastAndStop(controller);
    }
}

// A lost car explodes where it is and stops there, as on "UnderGround".
template <class Controller>
void FireLostCar(Controller* controller, const eng::Transform& car) {
    if (controller && !controller->isCarFired && car.position().y < LOST_DEPTH) BlastAndStop(*controller);
}

// The human's rank is written when its car dies; a car that goes without dying (it sank with the
// hole, or fell off untouched) would otherwise show the rank it had at the start, 0.
void RankIfGoneAlive(const PlayerCarController& car) {
    const PlayerCarMovement* movement = car.carMovement.Get();
    GameController* match = GameController::Instance();
    GameManager* state = GameManager::Instance();
    if (movement && !movement->isDead && match && state && !PlayerCarController::isHumanPlayerWinner)
        state->SetPlayerCarRank(static_cast<int>(match->gamePlayCarList.size()));
}

// The first explosion of a car darkens it, waits and schedules its removal; every explosion shows
// the effects (and, on the human's car, sounds) at once. The routine's owner is part of the car.
template <class Controller>
eng::Routine BlastSequence(Controller& car, float waitTime) {
    if (!car.isCarFired) {
        if constexpr (std::is_same_v<Controller, PlayerCarController>) RankIfGoneAlive(car);
        car.StartRoutine(car.MakeCarDarker());
        car.isCarFired = true;
        // A wait of 0 still ends only in the next frame.
        co_await eng::WaitSeconds{waitTime};
        car.Invoke("RemovePlayer", REMOVE_DELAY);
    }
    SpawnCarEffect(car.hitEffect, car.GetTransform());
    if constexpr (std::is_same_v<Controller, PlayerCarController>) {
        if (GameManager* state = GameManager::Instance(); state && state->IsEnableSounds()) {
            if (car.carExplodeAS) car.carExplodeAS->Play();
            if (car.carEngineAS) car.carEngineAS->Pause();
        }
    }
    SpawnCarEffect(car.deathEffect, car.GetTransform());
}

}  // namespace

void SpawnCarEffect(const std::shared_ptr<eng::Template>& effect, const eng::Transform& car) {
    if (!effect) return;
    if (GameController* match = GameController::Instance())
        match->effects.Show(effect, car.position(), car.rotation(), &match->GetTransform());
    else
        eng::Instantiate(effect, car.position(), car.rotation());
}

void PrewarmCarEffects(const std::shared_ptr<eng::Template>& hitEffect,
                       const std::shared_ptr<eng::Template>& deathEffect) {
    GameController* match = GameController::Instance();
    if (!match) return;
    for (int i = 0; i < EFFECT_COPIES_PER_CAR; ++i) {
        match->effects.Prewarm(hitEffect, &match->GetTransform());
        match->effects.Prewarm(deathEffect, &match->GetTransform());
    }
}

eng::Routine DarkenMaterials(eng::Ref<eng::GameObject> chassisRenderer, eng::Ref<CarMovement> movement) {
    const eng::Color black{0, 0, 0, 1};
    float t = 0;
    do {
        t += eng::Time().deltaTime * 0.05f;
        co_await eng::NextFrame{};
        // Looked up each frame rather than listed once: a knock-out builds no list.
        if (const CarMovement* m = movement.Get())
            VisitBurntMaterials(chassisRenderer.Get(), *m,
                                [&](const std::shared_ptr<eng::Material>& material) {
                                    material->color = eng::Lerp(material->color, black, t);
                                });
    } while (t < 1);
}

void GrowCar(eng::GameObject& car) {
    if (auto* body = car.GetComponent<eng::RigidBody>()) body->SetMass(body->mass() + GROWTH);
    eng::Transform& t = car.GetTransform();
    t.SetLocalScale(t.localScale() + eng::Vec3(GROWTH));
    eng::Vec3 p = t.position();
    t.SetPosition(p + eng::Vec3(0, GROWTH_LIFT * p.y, 0));
}

void CreditKill(const eng::GameObject* lastHitter) {
    if (!lastHitter) return;
    if (lastHitter->CompareTag(GameConstants::TAG_PLAYER)) {
        if (auto* human = lastHitter->GetComponent<PlayerCarController>()) human->IncreaseStrength();
    } else if (lastHitter->CompareTag(GameConstants::TAG_ENEMY)) {
        if (auto* rival = lastHitter->GetComponent<AICarController>()) rival->IncreaseStrength();
    }
}

void ReleaseFreezes(eng::RigidBody* body) {
    if (body) body->SetConstraints(eng::RigidBody::FREEZE_NONE);
}

void ShowObject(eng::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// ---- the human's car

void PlayerCarController::OnContactEnter(const eng::Contact& contact) {
    GroundContact(*this, contact);
}

eng::Routine PlayerCarController::BlastCar(float waitTime) {
    return BlastSequence(*this, waitTime);
}

eng::Routine PlayerCarController::MakeCarDarker() {
    return DarkenMaterials(carChassisMesh ? &carChassisMesh->Object() : nullptr, carMovement.Get());
}

void PlayerCarController::RemovePlayer() {
    // A winner's car that falls after the win (it was already dropping into the hole) only goes:
    // the victory panel leads on to the game-over panel as for any win.
    if (isHumanPlayerWinner) {
        MatchEvent("removed", [&] {
            return nlohmann::json{{"car", Object().Name()}, {"continueOffered", false}};
        });
        GetScene().Destroy(Object());
        return;
    }
    GameController* match = GameController::Instance();
    AdMobAdsController* ads = AdMobAdsController::Instance();
    ScreenController* screens = ScreenController::Instance();
    const bool continueUsed = match && match->UsedGameContinueOption();
    const bool videoLoaded = ads && ads->IsAdmobRewardedVideoLoaded();
    const size_t carsLeft = match ? match->gamePlayCarList.size() : 0;
    // A continue with no rival left would put the human back into a match it could never win.
    const bool rivalLeft = match && match->RivalLeft(Object());
    const bool offerContinue = !continueUsed && videoLoaded && carsLeft < 5 && rivalLeft;
    MatchEvent("removed", [&] {
        return nlohmann::json{{"car", Object().Name()}, {"continueOffered", offerContinue}};
    });
    if (!offerContinue) {
        if (screens) {
            screens->ActivateGameHUDPanel(false);
            screens->ActivateGameOverPanel(true);
        }
    } else if (screens) {
        screens->ActivateGameContinuePanel(true);
    }
    GetScene().Destroy(Object());
}

void PlayerCarController::IncreaseStrength() {
    GrowCar(Object());
    if (GameHUDController* hud = GameHUDController::Instance()) hud->UpdatePlayerKilled();
}

void PlayerCarController::HumanPlayerWin() {
    isHumanPlayerWinner = true;
    ShowObject(crownObj.Get(), true);
    ShowObject(shieldObj.Get(), false);
}

void PlayerCarMovement::PlayerDied() {
    if (isDead) return;
    TraceDeath(*this, lastCollidedEnemy.Get());
    GameController* match = gameController.Get();
    // A winner's car may still roll into a wall after the win: the outcome is decided by then.
    const bool outcomeOpen = !PlayerCarController::isHumanPlayerWinner;
    if (GameManager* state = GameManager::Instance(); state && match && outcomeOpen)
        state->SetPlayerCarRank(static_cast<int>(match->gamePlayCarList.size()));
    ReleaseFreezes(myBody.Get());
    if (auto* controller = GetComponent<PlayerCarController>())
        ShowObject(controller->shieldObj.Get(), false);
    CreditKill(lastCollidedEnemy.Get());
    Rotate(0);
    DoSkidTrail(0);
    isDead = true;
    GameManager* state = GameManager::Instance();
    if (eng::GameObject* killer = lastCollidedEnemy.Get(); killer && state && outcomeOpen)
        state->SetLastCollidedPlayerName(killer->Name());
    if (state && outcomeOpen) state->SetIsPlayerWin(false);
    RemoveFromMatchList(match, Object());
    if (match) match->CheckForNullCarEntry();
}

void PlayerCarMovement::FireIfLost() {
    FireLostCar(GetComponent<PlayerCarController>(), GetTransform());
}

void PlayerCarMovement::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& pickup = other.Object();
    // A pick-up already taken in this step (by another car) is gone for everyone else.
    if (!pickup.CompareTag(GameConstants::TAG_SHIELD) || pickup.IsDestroyed()) return;
    GetScene().Destroy(pickup);
    MatchEvent("shield pick-up", [&] { return nlohmann::json{{"car", Object().Name()}, {"human", true}}; });
    isShielded = true;
    if (eng::RigidBody* body = myBody.Get()) body->SetMass(body->mass() + GameConstants::SHIELD_INCR_MASS);
    if (auto* controller = GetComponent<PlayerCarController>()) ShowObject(controller->shieldObj.Get(), true);
    Invoke("StopShieldPowerUp", GameConstants::SHIELD_POWERUP_TIME);
}

void PlayerCarMovement::StopShieldPowerUp() {
    isShielded = false;
    if (eng::RigidBody* body = myBody.Get()) body->SetMass(body->mass() - GameConstants::SHIELD_INCR_MASS);
    if (auto* controller = GetComponent<PlayerCarController>())
        ShowObject(controller->shieldObj.Get(), false);
}

// ---- a rival's car

void AICarController::OnContactEnter(const eng::Contact& contact) {
    GroundContact(*this, contact);
}

eng::Routine AICarController::BlastCar(float waitTime) {
    return BlastSequence(*this, waitTime);
}

eng::Routine AICarController::MakeCarDarker() {
    AICarMovement* movement = carMovement.Get();
    return DarkenMaterials(movement ? movement->chassis.Get() : nullptr, movement);
}

void AICarController::RemovePlayer() {
    MatchEvent("removed", [&] { return nlohmann::json{{"car", Object().Name()}}; });
    GetScene().Destroy(Object());
    // A rival that went without dying (it sank with the hole, or fell off untouched) leaves the
    // match as surely as a dead one, but no death asks for the winner: if it was the last rival,
    // the human's car has won.
    const AICarMovement* movement = carMovement.Get();
    GameController* match = GameController::Instance();
    if (!movement || movement->isDead || !match || PlayerCarController::isHumanPlayerWinner) return;
    if (const PlayerCarMovement* human = match->playerCarObject.Get();
        human && !match->RivalLeft(human->Object()))
        match->CheckForPlayerWinner();
}

void AICarController::IncreaseStrength() {
    GrowCar(Object());
    if (AICarMovement* movement = carMovement.Get()) movement->detectDistance += DETECT_DISTANCE_GROWTH;
}

void AICarMovement::EnemyDied() {
    if (isDead) return;
    TraceDeath(*this, lastCollidedEnemy.Get());
    ReleaseFreezes(myBody.Get());
    ShowObject(shieldObj.Get(), false);
    CreditKill(lastCollidedEnemy.Get());
    isDead = true;
    GameController* match = gameController.Get();
    RemoveFromMatchList(match, Object());
    if (match) match->CheckForNullCarEntry();
    DoSkidTrail(0);
    if (match && match->gamePlayCarList.size() <= 1) match->CheckForPlayerWinner();
}

void AICarMovement::FireIfLost() {
    FireLostCar(GetComponent<AICarController>(), GetTransform());
}

void AICarMovement::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& entered = other.Object();
    if (entered.CompareTag(GameConstants::TAG_TEMP_TARGET)) {
        if (targetPlayer.Get() == &entered) AssignTargetPlayer();
        return;
    }
    if (!entered.CompareTag(GameConstants::TAG_SHIELD) || entered.IsDestroyed()) return;
    GetScene().Destroy(entered);
    MatchEvent("shield pick-up", [&] { return nlohmann::json{{"car", Object().Name()}, {"human", false}}; });
    isShielded = true;
    ShowObject(shieldObj.Get(), true);
    if (eng::RigidBody* body = myBody.Get()) body->SetMass(body->mass() + GameConstants::SHIELD_INCR_MASS);
    speed += GameConstants::SHIELD_SPEED_INCR;
    Invoke("StopShieldPowerUp", GameConstants::SHIELD_POWERUP_TIME);
}

void AICarMovement::StopShieldPowerUp() {
    isShielded = false;
    if (eng::RigidBody* body = myBody.Get()) body->SetMass(body->mass() - GameConstants::SHIELD_INCR_MASS);
    speed -= GameConstants::SHIELD_SPEED_INCR;
    ShowObject(shieldObj.Get(), false);
}

// ---- both

eng::Routine CarMovement::ThrowCarForce() {
    eng::Random& random = eng::Engine::Current().random;
    for (int i = 0; i < 3; ++i) {
        GameController* match = gameController.Get();
        eng::GameObject* track = match ? match->environmentTrack.Get() : nullptr;
        const eng::Vec3 centre = track ? track->GetTransform().position() : eng::Vec3(0);
        if (eng::RigidBody* body = myBody.Get()) {
            body->AddForce(eng::Normalize(GetTransform().position() - centre) * throwForce);
            const float x = random.Range(throwTorqueMin.x, throwTorqueMax.x);
            const float y = random.Range(throwTorqueMin.y, throwTorqueMax.y);
            const float z = random.Range(throwTorqueMin.z, throwTorqueMax.z);
            body->AddRelativeTorque({x, y, z});
        }
        co_await eng::NextFrame{};
    }
}

}  // namespace kurvo
