/*
 * Runs the human's car through a match: start-up joins it to the match list, physics steps propel
 * it, and a per-frame steering call turns it and drives the skid sound. The flags isDead,
 * gameStarted and isHumanPlayerWinner decide how far a physics step gets. A hit from an enemy
 * resets the engine ramp and the start wait, so propulsion pauses and builds up again. Death
 * records the outcome first, then takes the car out of the list; after that the physics step only
 * watches for the final explosion.
 */
#include "game/cars/PlayerCarMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"
#include "game/cars/CarElimination.h"
#include "game/cars/PlayerCarController.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/state/GameManager.h"

namespace kurvo {

void PlayerCarMovement::OnCreate() {
    ClampFrontWheels();
}

void PlayerCarMovement::OnStart() {
    myBody = GetComponent<eng::RigidBody>();
    PlayAnimation(ANIM_SPAWN_HASH_VALUE);
    TakeChassisMaterialCopies();
    PrepareSkidTrails();
    if (GameController* match = GameController::Instance()) {
        gameController = match;
        match->playerCarObject = this;
        // The list entry must exist before the targets are handed out again below. PlayerDied also
        // reads its rank from the size of this list.
        match->gamePlayCarList.emplace_back(Object());
        // The car made after a continue: the rivals look for new targets, this car among them. If
        // the last rival went while the video played, this car is the last one standing and wins;
        // nothing else would end the match.
        if (match->UsedGameContinueOption()) {
            AssignNewTargetToOpponentCars(*match);
            if (!match->RivalLeft(Object())) CheckForPlayerWinner(*match);
        }
    }
    if (GameManager* state = GameManager::Instance()) enableGameSounds = state->IsEnableSounds();
    // Adds to whatever the field holds by now, so running OnStart twice would raise it twice.
    rotateSpeed += 1;
}

void PlayerCarMovement::OnPhysicsStep() {
    // Stands before the gameStarted test, so a dead car can still explode when no match is
    // running.
    if (isDead) FireIfLost();
    if (!GameController::gameStarted || isDead) return;
    if (PlayerCarController::isHumanPlayerWinner) {
        StopAllVelocities();
        return;
    }
    const float step = eng::Time().deltaTime;
    if (enableGameSounds) {
        // Climbs by 0.5 a second and stops at 1, so from 0 the ramp takes two seconds. It sits
        // above the start wait, so the pitch already rises while the car is not yet propelled.
        elapsedEnginePitch = std::min(elapsedEnginePitch + 0.5f * step, 1.0f);
        if (engineAS) engineAS->pitch = elapsedEnginePitch;
    }
    if (!StartWaitOver(START_WAIT, step)) return;
    Propel(step);
}

void PlayerCarMovement::Rotate(float d) {
    DoSkidTrail(d);
    const float dt = eng::Time().deltaTime;
    if (enableGameSounds) {
        if (d == 0) {
            // Back to 0 on straight driving; UpdateSkidSound starts the sound again only from 0.
            elapsedSkidPitch = 0;
            if (skidAS) {
                skidAS->volume = 0;
                skidAS->Pause();
            }
        } else {
            UpdateSkidSound(dt);
        }
    }
    SteerBody(d, dt);
}

// Fades the skid sound in over one turn; the elapsed value sets the volume, not the pitch. It
// grows by 0.5 a second, so after one second of steady steering it reaches 0.5 and the sound
// pauses. Going straight from left to right does not restart it, because only Rotate(0) brings the
// value back to 0.
void PlayerCarMovement::UpdateSkidSound(float frameTime) {
    if (!skidAS) return;
    if (!skidAS->IsPlaying() && elapsedSkidPitch <= 0) skidAS->Play();
    elapsedSkidPitch = std::min(elapsedSkidPitch + 0.5f * frameTime, 1.0f);
    skidAS->volume = elapsedSkidPitch;
    if (elapsedSkidPitch >= 0.5f) skidAS->Pause();
}

float PlayerCarMovement::CollisionImpulse() const {
    return GameConstants::PLAYER_CAR_COLLISION_IMPULSE;
}

void PlayerCarMovement::OnContactEnter(const eng::Contact& contact) {
    eng::GameObject* other = contact.gameObject.Get();
    // Walls, ground and other objects end here, so they neither restart the engine ramp nor
    // replace the last enemy.
    if (!other || !other->CompareTag(GameConstants::TAG_ENEMY)) return;
    elapsedEnginePitch = 0;
    elapsedEngineStartWaiting = 0;
    if (enableGameSounds && collisionAS) collisionAS->Play();
    if (GameManager* state = GameManager::Instance(); state && state->IsEnableVibrate())
        if (eng::Vibration* vibration = eng::Services::Installed().vibration) vibration->Vibrate(30);
    // Kept until another enemy touches the car, so a fall long after the hit is still credited to
    // that enemy.
    lastCollidedEnemy = other;
    ReactToCarContact(contact);
}

// Runs once per car, guarded by isDead. The rank is read before the car leaves the list, so it
// counts itself: with four entries left, the rank stored is 4. CheckForNullCarEntry comes last and
// sees the list without this car.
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
    // From here a second call returns at once, and OnPhysicsStep turns from propelling to
    // FireIfLost.
    isDead = true;
    GameManager* state = GameManager::Instance();
    // With no enemy hit so far, or one whose object is gone, the stored name stays as it was.
    if (eng::GameObject* killer = lastCollidedEnemy.Get(); killer && state && outcomeOpen)
        state->SetLastCollidedPlayerName(killer->Name());
    if (state && outcomeOpen) state->SetIsPlayerWin(false);
    RemoveFromMatchList(match, Object());
    if (match) match->CheckForNullCarEntry();
}

void PlayerCarMovement::FireIfLost() {
    FireLostCar(GetComponent<PlayerCarController>(), GetTransform(), deadTime, eng::Time().deltaTime);
}

void PlayerCarMovement::OnTriggerEnter(eng::Collider& other) {
    TakeShield(other.Object());
}

eng::GameObject* PlayerCarMovement::ShieldBubble() const {
    const auto* controller = GetComponent<PlayerCarController>();
    return controller ? controller->shieldObj.Get() : nullptr;
}

// Zero, although GameConstants has a shield speed increase: this override adds none for the
// human's car.
float PlayerCarMovement::ShieldSpeedIncrease() const {
    return 0;
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::PlayerCarMovement, [](eng::TypeBuilder<kurvo::PlayerCarMovement>& t) {
    using P = kurvo::PlayerCarMovement;
    // The names are text, so renaming a C++ member leaves its registered name as it was until the
    // string is edited too.
    t.Base("CarMovement")
        .Field("enableGameSounds", &P::enableGameSounds)
        .Field("engineAS", &P::engineAS)
        .Field("collisionAS", &P::collisionAS)
        .Field("skidAS", &P::skidAS)
        .Op("PlayerDied", &P::PlayerDied);
});
