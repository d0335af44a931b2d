// The pieces of a car's knock-out that the human's and the rivals' components share (see
// CarElimination.h); each class's own steps are in its own file.
#include "game/cars/CarElimination.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/cars/AICarController.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/match/MatchTrace.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// Added to the mass and to each scale axis alike, whereas GROWTH_LIFT is a fraction of the car's
// height.
constexpr float GROWTH = 0.2f;
constexpr float GROWTH_LIFT = 0.18f;
// A knock-out's explosion and one more: a dead car that bounces on the ground explodes again
// while its first smoke still rises (the death effect plays for up to 3.7 s).
constexpr int EFFECT_COPIES_PER_CAR = 2;

// An object that is missing or has no MeshRenderer is passed over, so callers need no checks of
// their own.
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
    // The visitor is handed on as it is, not forwarded, because the same one serves the chassis
    // and every wheel.
    VisitMaterials(chassisRenderer, visit);
    for (const auto& wheel : movement.wheels)
        if (eng::GameObject* w = wheel.Get(); w && w->GetTransform().childCount() > 0)
            VisitMaterials(&w->GetTransform().GetChild(0)->Object(), visit);
}

}  // namespace

// Called before the death changes anything, so the event holds the car as it was when it died. An
// unknown hitter is written as null, a car without a carBase reports its own object's scale, and
// one without a body a mass of 0.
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

// Takes out the first entry that refers to this car and keeps the others in order. A car that is
// not listed changes nothing, so calling it again for the same car does no harm if it was listed
// once.
void RemoveFromMatchList(GameController* match, const eng::GameObject& car) {
    if (!match) return;
    auto& list = match->gamePlayCarList;
    auto it = std::find_if(list.begin(), list.end(),
                           [&car](const eng::Ref<eng::GameObject>& e) { return e.Get() == &car; });
    if (it != list.end()) list.erase(it);
}

void AssignNewTargetToOpponentCars(const GameController& match) {
    const auto& list = match.gamePlayCarList;
    // With fewer than two entries no rival has another car to chase. The human's car has no
    // AICarMovement and is passed over below.
    if (list.size() < 2) return;
    // A pick may not change the list, but walk by index in case a handler does.
    for (size_t i = 0; i < list.size(); ++i)
        if (eng::GameObject* car = list[i].Get())
            if (auto* rival = car->GetComponent<AICarMovement>()) rival->AssignTargetPlayer();
}

// Callers decide when the fight is down to its end; this only checks that the human's car still
// exists and is alive.
void CheckForPlayerWinner(GameController& match) {
    if (const PlayerCarMovement* human = match.playerCarObject.Get(); human && !human->isDead)
        match.HumanWon();
}

// The rank is the number of entries still in the list: going out with three listed gives rank 3. A
// car already dead or already declared winner is left alone, so its result is not overwritten.
// BlastSequence calls this ahead of setting isCarFired, hence once per car.
void BeforeFirstBlast(const PlayerCarController& car) {
    const PlayerCarMovement* movement = car.carMovement.Get();
    GameController* match = GameController::Instance();
    GameManager* state = GameManager::Instance();
    if (movement && !movement->isDead && match && state && !PlayerCarController::isHumanPlayerWinner)
        state->SetPlayerCarRank(static_cast<int>(match->gamePlayCarList.size()));
}

void ExplosionSound(PlayerCarController& car) {
    // With sounds off, neither source is touched: the explosion stays silent and the engine is not
    // paused.
    if (GameManager* state = GameManager::Instance(); state && state->IsEnableSounds()) {
        if (car.carExplodeAS) car.carExplodeAS->Play();
        if (car.carEngineAS) car.carEngineAS->Pause();
    }
}

void SpawnCarEffect(const std::shared_ptr<eng::Template>& effect, const eng::Transform& car) {
    if (!effect) return;
    // Without a match there are no copies to reuse and no parent to attach to, so a free-standing
    // copy is built.
    if (GameController* match = GameController::Instance())
        match->effects.Show(effect, car.position(), car.rotation(), &match->GetTransform());
    else
        eng::Instantiate(effect, car.position(), car.rotation());
}

void PrewarmCarEffects(const std::shared_ptr<eng::Template>& hitEffect,
                       const std::shared_ptr<eng::Template>& deathEffect) {
    GameController* match = GameController::Instance();
    if (!match) return;
    // Each car adds its own pairs, so four cars sharing one hit effect ask for eight copies of it.
    for (int i = 0; i < EFFECT_COPIES_PER_CAR; ++i) {
        match->effects.Prewarm(hitEffect, &match->GetTransform());
        match->effects.Prewarm(deathEffect, &match->GetTransform());
    }
}

// The references are taken by value because the routine runs on for many frames after its caller
// has returned, and they are looked up again each time in case the car has gone.
eng::Routine DarkenMaterials(eng::Ref<eng::GameObject> chassisRenderer, eng::Ref<CarMovement> movement) {
    const eng::Color black{0, 0, 0, 1};
    float t = 0;
    do {
        // Reaching 1 would take 20 s, but each pass works on the already darkened colour, so the
        // effect compounds. At 60 frames a second about a fifth of the original colour is left
        // after 1 s and less than a hundredth after 2 s, when t is only 0.1.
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
    // The lift follows the world height, so a car at 0.5 rises to 0.59 and one at 0 stays put.
    t.SetPosition(p + eng::Vec3(0, GROWTH_LIFT * p.y, 0));
}

// The tag selects the controller type, and that controller's IncreaseStrength does the rest. A
// hitter with another tag or without the controller gets nothing.
void CreditKill(const eng::GameObject* lastHitter) {
    if (!lastHitter) return;
    if (lastHitter->CompareTag(GameConstants::TAG_PLAYER)) {
        if (auto* human = lastHitter->GetComponent<PlayerCarController>()) human->IncreaseStrength();
    } else if (lastHitter->CompareTag(GameConstants::TAG_ENEMY)) {
        if (auto* rival = lastHitter->GetComponent<AICarController>()) rival->IncreaseStrength();
    }
}

// Clears every frozen axis at once and keeps no record of the earlier constraints, so a car that
// is to drive again needs them set anew.
void ReleaseFreezes(eng::RigidBody* body) {
    if (body) body->SetConstraints(eng::RigidBody::FREEZE_NONE);
}

// Accepts an unset object, so a car without a shield bubble can go through the same death steps.
void ShowObject(eng::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace kurvo
