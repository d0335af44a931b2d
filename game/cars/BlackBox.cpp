/*
 * Turns a trigger contact into a knock-out by chaining up to three steps on the car it is wired
 * to: a slowdown, the death call and a routine that throws or explodes the car. The collider's tag
 * picks the chain, and a tag other than wall or dip does nothing. The human reference is tested
 * first, so the rival branches run only when it is empty.
 */
#include "game/cars/BlackBox.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/cars/AICarController.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/GameConstants.h"

namespace kurvo {

namespace {

constexpr float DIP_KEPT_VELOCITY = 0.4f;
constexpr float DIP_BLAST_WAIT = 1.0f;

// The cut is taken from the current velocity, so it compounds: a body at 10 leaves a first dip at
// 4 and a second one at 1.6.
void SlowDown(eng::RigidBody* body) {
    if (body) body->SetVelocity(body->velocity() * DIP_KEPT_VELOCITY);
}

}  // namespace

// The throw and the explosion start even when the car had already died: dying again does
// nothing, but a car dead at a dip that then reaches a wall is still thrown.
void BlackBox::OnTriggerEnter(eng::Collider& other) {
    const eng::GameObject& hazard = other.Object();
    PlayerCarMovement* human = playerCarMovement.Get();
    AICarMovement* rival = aiCarMovement.Get();
    if (hazard.CompareTag(GameConstants::TAG_WALL)) {
        if (human) {
            human->PlayerDied();
            StartRoutine(human->ThrowCarForce());
        } else if (rival) {
            rival->EnemyDied();
            StartRoutine(rival->ThrowCarForce());
        }
    } else if (hazard.CompareTag(GameConstants::TAG_DIP)) {
        if (human) {
            SlowDown(human->myBody.Get());
            human->PlayerDied();
            // The human's controller comes from its static instance; a rival's has to be reached
            // through its own movement.
            if (PlayerCarController* controller = PlayerCarController::Instance())
                StartRoutine(controller->BlastCar(DIP_BLAST_WAIT));
        } else if (rival) {
            SlowDown(rival->myBody.Get());
            rival->EnemyDied();
            if (AICarController* controller = rival->carController.Get())
                StartRoutine(controller->BlastCar(DIP_BLAST_WAIT));
        }
    }
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::BlackBox, [](eng::TypeBuilder<kurvo::BlackBox>& t) {
    t.Field("playerCarMovement", &kurvo::BlackBox::playerCarMovement)
        .Field("aiCarMovement", &kurvo::BlackBox::aiCarMovement);
});
