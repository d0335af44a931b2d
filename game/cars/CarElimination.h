// Pieces of a car's knock-out that the human's and the rivals' components share. A car leaves in
// a fixed order: it dies (freed to tumble, off the match list, its last hitter credited), it is
// thrown off or slowed down, it explodes and darkens, and 2 s after the explosion it is removed.
#pragma once
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "game/data/GameConstants.h"

namespace eng {
class Template;
}  // namespace eng

namespace kurvo {

class AICarController;
class CarMovement;
class GameController;
class PlayerCarController;

// An explosion effect played where the car stands now, under the gameplay object so that it goes
// with the round (an idle copy of the match's is reused); nothing when the template is not set.
void SpawnCarEffect(const std::shared_ptr<eng::Template>& effect, const eng::Transform& car);

// A car joining the match adds two hidden copies of each of its effects to the match's copies, so
// that its knock-out later shows them without building anything. Nothing without a match.
void PrewarmCarEffects(const std::shared_ptr<eng::Template>& hitEffect,
                       const std::shared_ptr<eng::Template>& deathEffect);

// Each frame moves every colour of the car's burnt materials (its chassis renderer's own copies,
// then those of each wheel's visible first child) a further fraction t towards opaque black; t
// grows by 0.05 per second, so the car looks burnt long before t reaches 1.
eng::Routine DarkenMaterials(eng::Ref<eng::GameObject> chassisRenderer, eng::Ref<CarMovement> movement);

// Heavier, larger and lifted by 18 % of its height: the reward of a knock-out.
void GrowCar(eng::GameObject& car);

// The credited car's controller grows it; a last hitter that is gone credits nobody.
void CreditKill(const eng::GameObject* lastHitter);

// A dead car tumbles freely.
void ReleaseFreezes(eng::RigidBody* body);

void ShowObject(eng::GameObject* object, bool on);

inline constexpr float REMOVE_DELAY = 2.0f;
inline constexpr float DETECT_DISTANCE_GROWTH = 0.25f;
// Far below every ground under an arena: a dead car this deep has missed them all and would fall for
// ever, never explode, never be removed, and hold its match open.
inline constexpr float LOST_DEPTH = -40.0f;
// A car thrown off at a wall lands on the ground below within two seconds. One that is still
// unfired this long after it died was knocked back onto the track as it was thrown, and lies
// there dead: it would never explode nor be removed either.
inline constexpr float STRANDED_TIME = 5.0f;

// A "died" match event, with the scale the car's body is drawn at (which a spawn pop left half-way
// would shrink) and its mass.
void TraceDeath(const CarMovement& car, const eng::GameObject* lastHitter);

void RemoveFromMatchList(GameController* match, const eng::GameObject& car);

// Every rival in the match looks for a new target (after the human's car came back).
void AssignNewTargetToOpponentCars(const GameController& match);

// The match declares the human's car the winner when it is still in the fight.
void CheckForPlayerWinner(GameController& match);

// The human's rank is written when its car dies; a car that goes without dying (it sank with the
// hole, or fell off untouched) would otherwise show the rank it had at the start, 0. A rival's
// first explosion has nothing to add.
void BeforeFirstBlast(const PlayerCarController& car);
inline void BeforeFirstBlast(const AICarController&) {}
// The human's car sounds its explosion (when sounds are on) and its engine stops; a rival's is silent.
void ExplosionSound(PlayerCarController& car);
inline void ExplosionSound(AICarController&) {}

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

// A dead car lost far below or stranded on the track explodes where it is and stops there, as on
// "UnderGround". deadTime counts the steps since the car died.
template <class Controller>
void FireLostCar(Controller* controller, const eng::Transform& car, float& deadTime, float step) {
    if (!controller || controller->isCarFired) return;
    deadTime += step;
    if (car.position().y < LOST_DEPTH || deadTime > STRANDED_TIME) BlastAndStop(*controller);
}

// The first explosion of a car darkens it, waits and schedules its removal; every explosion shows
// the effects (and, on the human's car, sounds) at once. The routine's owner is part of the car.
template <class Controller>
eng::Routine BlastSequence(Controller& car, float waitTime) {
    if (!car.isCarFired) {
        BeforeFirstBlast(car);
        car.StartRoutine(car.MakeCarDarker());
        car.isCarFired = true;
        // A wait of 0 still ends only in the next frame.
        co_await eng::WaitSeconds{waitTime};
        car.Invoke("RemovePlayer", REMOVE_DELAY);
    }
    SpawnCarEffect(car.hitEffect, car.GetTransform());
    ExplosionSound(car);
    SpawnCarEffect(car.deathEffect, car.GetTransform());
}

}  // namespace kurvo
