#include "game/cars/AICarController.h"

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/CarElimination.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataCollection.h"
#include "game/match/GameController.h"
#include "game/match/MatchTrace.h"
#include "game/state/GameManager.h"

namespace kurvo {

void AICarController::OnCreate() {
    myBody = GetComponent<eng::RigidBody>();
    carMovement = GetComponent<AICarMovement>();
}

void AICarController::OnStart() {
    PrewarmCarEffects(hitEffect, deathEffect);
    if (playerNameText) playerNameText->SetText(Object().Name());
    const auto& options = DataCollection::CAR_COLOR_OPTIONS;
    const eng::Color color = options[static_cast<size_t>(
        eng::Engine::Current().random.Range(0, static_cast<int>(options.size())))];
    if (!carChasisMat) return;
    // Rivals of one model share the chassis material: the colour goes to this car's own copy,
    // which its movement then keeps as its default colour, so no other rival changes with it.
    AICarMovement* movement = carMovement.Get();
    eng::MeshRenderer* renderer =
        movement && movement->chassis ? movement->chassis->GetComponent<eng::MeshRenderer>() : nullptr;
    if (!renderer) {
        carChasisMat->color = color;
        return;
    }
    for (const auto& m : renderer->materials())
        if (RemoveInstanceFromName(m->name) == carChasisMat->name) m->color = color;
}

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
        CheckForPlayerWinner(*match);
}

void AICarController::IncreaseStrength() {
    GrowCar(Object());
    if (AICarMovement* movement = carMovement.Get()) movement->detectDistance += DETECT_DISTANCE_GROWTH;
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::AICarController, [](eng::TypeBuilder<kurvo::AICarController>& t) {
    using A = kurvo::AICarController;
    t.Field("hitEffect", &A::hitEffect)
        .Field("deathEffect", &A::deathEffect)
        .Field("playerNameText", &A::playerNameText)
        .Field("carChasisMat", &A::carChasisMat)
        .Op("RemovePlayer", &A::RemovePlayer)
        .Op("IncreaseStrength", &A::IncreaseStrength);
});
