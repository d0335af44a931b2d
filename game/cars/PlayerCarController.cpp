/*
 * Runs the human's car: each frame it turns the pointer into a steering direction for
 * PlayerCarMovement, and it reports the car's removal and a rival's fall as match events. OnCreate
 * looks up the components and subscribes to the win, and OnStart then sets the rank and the
 * chassis colour. The win sets isHumanPlayerWinner, which ends the steering and makes RemovePlayer
 * skip the humanOut event. Ground contact, blast and darkening are handed to helpers shared
 * through free functions.
 */
#include "game/cars/PlayerCarController.h"

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/cars/CarElimination.h"
#include "game/cars/DrivingMath.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/match/MatchEvents.h"
#include "game/match/MatchTrace.h"
#include "game/state/GameManager.h"

namespace kurvo {

std::string_view RemoveInstanceFromName(std::string_view name) {
    // "Body (Instance)" becomes "Body". Without a space, find returns npos and the whole name is
    // kept.
    return name.substr(0, name.find(' '));
}

void PlayerCarController::OnCreate() {
    // The car created last becomes the instance, replacing an earlier one.
    instance = this;
    // A width of 1920 gives 960, so a held pointer at x 960 steers left and one at 961 steers
    // right.
    halfScreenWidth = static_cast<float>(eng::Engine::Current().input.screenWidth) * 0.5f;
    carMovement = GetComponent<PlayerCarMovement>();
    myBody = GetComponent<eng::RigidBody>();
    // The crown goes on the human's car in play (the one a continue brought back, not the one
    // it replaced).
    wonSubscription =
        MatchEvents::Listen(MatchEvents::Get().humanWon, *this, &PlayerCarController::HumanPlayerWin);
}

void PlayerCarController::OnDestroy() {
    // Without this the event would still hold a handler of a car that is gone.
    MatchEvents::Get().humanWon.Unsubscribe(wonSubscription);
}

void PlayerCarController::OnStart() {
    PrewarmCarEffects(hitEffect, deathEffect);
    Init();
}

void PlayerCarController::Init() {
    GameManager* state = GameManager::Instance();
    // The rank starts at the number of cars listed at this moment: with 6 in the list the human
    // starts as sixth.
    if (GameController* match = GameController::Instance(); match && state)
        state->SetPlayerCarRank(static_cast<int>(match->gamePlayCarList.size()));
    isHumanPlayerWinner = false;
    int k = DataStorage::RetrievePlayerCarColorIndex();
    int car = state ? state->PlayerCarIndex() : 0;
    eng::Color color;
    // A stored colour choice inside the table wins; an index outside it, such as -1, falls back to
    // the default colour of the chosen car. If that index is out of range too, the colour stays as
    // constructed.
    if (k >= 0 && k < static_cast<int>(DataCollection::CAR_COLOR_OPTIONS.size()))
        color = DataCollection::CAR_COLOR_OPTIONS[static_cast<size_t>(k)];
    else if (car >= 0 && car < static_cast<int>(DataCollection::CARS_DEFAULT_COLOR.size()))
        color = DataCollection::CARS_DEFAULT_COLOR[static_cast<size_t>(car)];
    // This changes the material object itself, so whatever shares it takes the colour as well.
    if (carChasisMat) carChasisMat->color = color;
}

void PlayerCarController::OnFrame() {
    PlayerCarMovement* movement = carMovement.Get();
    // Before the start, after death and after a win Rotate is not called at all, whereas a
    // released pointer during play still calls it with 0.
    if (!GameController::gameStarted || !movement || movement->isDead || isHumanPlayerWinner) return;
    const eng::InputState& input = eng::Engine::Current().input;
    movement->Rotate(PointerSteering(input.pointerHeld, input.pointerPosition.x, halfScreenWidth));
}

void PlayerCarController::EnableCarEngineSound(bool flag) {
    GameManager* state = GameManager::Instance();
    if (!state || !state->IsEnableSounds() || !carEngineAS) return;
    if (flag)
        carEngineAS->Play();
    else
        carEngineAS->Pause();
}

std::shared_ptr<eng::Material> PlayerCarController::GetCarChassisMaterial() {
    // Only the mesh's material name is shortened, so carChasisMat's own name must contain no space
    // for a match.
    if (carChassisMesh && carChasisMat)
        for (const auto& m : carChassisMesh->sharedMaterials)
            if (m && RemoveInstanceFromName(m->name) == carChasisMat->name) return m;
    // Without a match the caller gets the configured material, which may be null.
    return carChasisMat;
}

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
    const GameController* match = GameController::Instance();
    // Decided once, before the event and the removal, so the trace and the listeners get the same
    // answer. Without a match no continue is offered.
    const bool offerContinue = match && match->OffersContinue(Object());
    MatchEvent("removed", [&] {
        return nlohmann::json{{"car", Object().Name()}, {"continueOffered", offerContinue}};
    });
    // Raised before the car is handed over for destruction, so listeners run while it is still in
    // place.
    MatchEvents::Get().humanOut.Raise(offerContinue);
    GetScene().Destroy(Object());
}

void PlayerCarController::IncreaseStrength() {
    // One call stands for one rival knocked out: the car grows first, then the listeners hear of
    // it.
    GrowCar(Object());
    MatchEvents::Get().rivalOut.Raise();
}

void PlayerCarController::HumanPlayerWin() {
    isHumanPlayerWinner = true;
    ShowObject(crownObj.Get(), true);
    // Only the bubble is hidden; isShielded and the added mass last until StopShieldPowerUp runs.
    ShowObject(shieldObj.Get(), false);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::PlayerCarController, [](eng::TypeBuilder<kurvo::PlayerCarController>& t) {
    using P = kurvo::PlayerCarController;
    t.Field("hitEffect", &P::hitEffect)
        .Field("deathEffect", &P::deathEffect)
        .Field("carExplodeAS", &P::carExplodeAS)
        .Field("carEngineAS", &P::carEngineAS)
        .Field("carChasisMat", &P::carChasisMat)
        .Field("carChassisMesh", &P::carChassisMesh)
        .Field("crownObj", &P::crownObj)
        .Field("shieldObj", &P::shieldObj)
        .Op("RemovePlayer", &P::RemovePlayer)
        .Op("IncreaseStrength", &P::IncreaseStrength)
        .Op("HumanPlayerWin", &P::HumanPlayerWin);
});
