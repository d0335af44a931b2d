/*
 * Steers a rival car through the physics steps, from joining the match list to leaving it at
 * death. Each step while it is alive and the match runs propels the body, checks whether it is
 * stuck, refreshes the target's position and then makes one steering update: backing off first,
 * then avoiding obstacles, then chasing. Contacts and triggers feed the same state from outside
 * the step, changing the target, restarting the start wait or recording the last hitter, whom
 * EnemyDied credits. Starting relies on OnCreate having resolved the body, and choosing targets on
 * OnStart having set gameController.
 */
#include "game/cars/AICarMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/cars/AICarController.h"
#include "game/cars/CarElimination.h"
#include "game/cars/DrivingMath.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataCollection.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/state/GameManager.h"

namespace kurvo {

void AICarMovement::OnCreate() {
    ClampFrontWheels();
    myBody = GetComponent<eng::RigidBody>();
    carController = GetComponent<AICarController>();
    // Runs after myBody is resolved, because the mass boost is written to that body.
    SetCarProperties();
}

// Adds the level's boost to the present values rather than setting them, so a second call would
// add it again. Without a GameManager the car keeps its own values; without a body the speeds
// still rise.
void AICarMovement::SetCarProperties() {
    GameManager* state = GameManager::Instance();
    if (!state) return;
    LevelBoost boost = RivalLevelBoost(state->CurrentLevelNumber());
    if (boost.mass == 0 && boost.speed == 0 && boost.rotateSpeed == 0) return;
    if (eng::RigidBody* body = myBody.Get()) body->SetMass(body->mass() + boost.mass);
    speed += boost.speed;
    rotateSpeed += boost.rotateSpeed;
}

void AICarMovement::OnStart() {
    PlayAnimation(ANIM_SPAWN_HASH_VALUE);
    TakeChassisMaterialCopies();
    PrepareSkidTrails();
    // The car joins the list before picking a target: AssignTargetPlayer returns at once without
    // gameController, and its count of live cars includes this one.
    if (GameController* match = GameController::Instance()) {
        gameController = match;
        match->gamePlayCarList.emplace_back(Object());
    }
    AssignTargetPlayer();
    // Drawn once per car, so rivals differ in how far off course they let the target drift before
    // turning.
    chaseAngle = eng::Engine::Current().random.Range(chaseAngleRange.x, chaseAngleRange.y);
}

// Draws until the pick is a live object other than this car. A draw that leaves targetPlayer empty
// is repeated too.
void AICarMovement::AssignTargetPlayer() {
    GameController* match = gameController.Get();
    if (!match) return;
    eng::Random& random = eng::Engine::Current().random;
    const int round = GameManager::Instance() ? GameManager::Instance()->CurrentRoundIndex() : 0;
    const float carChance = DataCollection::ForRound(DataCollection::ROUNDS_TARGET_CARS_PROPORTION, round);
    const auto& cars = match->gamePlayCarList;
    // Empty references stay out of this count though they still occupy list entries; the loop
    // leaves the list unchanged, so counting once is enough.
    const size_t live = static_cast<size_t>(
        std::count_if(cars.begin(), cars.end(), [](const eng::Ref<eng::GameObject>& car) { return car; }));
    // Picking itself (or a car already gone) is repeated; with two or more entries another car
    // (or a point) comes up. The bound only guards against a list that holds this car twice.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // Alone, the car gets a place to drive to instead of an object. The winner is not declared
        // here, only logged; that goes through CheckForPlayerWinner.
        if (live < 2) {
            targetPlayer.Reset();
            targetPosition = match->FindSafePlaceForSpawning();
            eng::Log::Debug("no cars in game now, you are the winner!");
            return;
        }
        elapsedTargetFollowTime = 0;
        // With one other car left, a point on the track would only put off the end of the match.
        const bool duel = live == 2;
        // With a carChance of 0.7, a draw of 0.5 picks from the cars and 0.8 from the temporary
        // points.
        if (duel || random.Value() < carChance) {
            targetPlayer = cars[static_cast<size_t>(random.Range(0, static_cast<int>(cars.size())))];
        } else if (!match->tempTargets.empty()) {
            const auto& points = match->tempTargets;
            targetPlayer = points[static_cast<size_t>(random.Range(0, static_cast<int>(points.size())))];
        } else {
            targetPlayer.Reset();
        }
        if (targetPlayer && targetPlayer.Get() != &Object()) return;
    }
}

// The tag decides which movement component holds isDead. A missing target or a temporary point has
// none and counts as not dead.
bool AICarMovement::TargetIsDead() const {
    eng::GameObject* target = targetPlayer.Get();
    if (!target) return false;
    if (target->CompareTag(GameConstants::TAG_PLAYER))
        if (auto* human = target->GetComponent<PlayerCarMovement>()) return human->isDead;
    if (target->CompareTag(GameConstants::TAG_ENEMY))
        if (auto* rival = target->GetComponent<AICarMovement>()) return rival->isDead;
    return false;
}

void AICarMovement::OnPhysicsStep() {
    // Stands before the gameStarted test, so a dead car keeps counting towards its explosion when
    // no match is running.
    if (isDead) FireIfLost();
    if (!GameController::gameStarted || isDead) return;
    const float step = eng::Time().deltaTime;
    if (!StartWaitOver(START_WAIT, step)) return;
    Propel(step);
    // Follows Propel because backing off sets the body's velocity outright and has to have the
    // last word in the step.
    BackOffWhenStuck(step);
    if (targetPlayer) {
        elapsedTargetFollowTime += step;
        // Polled each step, so a rival drops a victim on the step after its death without being
        // told. The position is read after any new pick and belongs to the new target.
        if (elapsedTargetFollowTime > GameConstants::CHANGE_TARGET_CAR_TIME || TargetIsDead())
            AssignTargetPlayer();
        if (eng::GameObject* target = targetPlayer.Get()) targetPosition = target->GetTransform().position();
    }
    // Probing is skipped while backing off; the car keeps to the avoidance turn it was making, or
    // goes right if it had none.
    if (backOffTime > 0)
        Rotate(avoidingTurn != 0 ? avoidingTurn : 1.0f);
    else
        TakeTurn();
}

void AICarMovement::BackOffWhenStuck(float step) {
    const eng::Vec3 p = GetTransform().position();
    if (backOffTime > 0) {
        backOffTime -= step;
        // Driven at 10, the car backs off at 5 against its heading.
        if (eng::RigidBody* body = myBody.Get())
            body->SetVelocity(GetTransform().forward() * (-BACK_OFF_SPEED_SHARE * appliedSpeed));
        stuckTime = drivenSinceCheck = 0;
        return;
    }
    // Judged over a stretch of STUCK_TIME, not step by step: a car pressed nose to nose against
    // another one, turning one way and the other as its probes meet it, jitters on the spot.
    // Less than a quarter of the way it was driven counts as standing.
    if (stuckTime == 0) checkedAt = p;
    // A stuckTime of 0 marks a new stretch, so each reset to 0 also makes the next step record a
    // new checkedAt.
    stuckTime += step;
    drivenSinceCheck += appliedSpeed * step;
    if (stuckTime < STUCK_TIME) return;
    // At an applied speed of 10, half a second drives 5 units, so less than 1.25 covered starts a
    // back-off. Height is left out, so bouncing on the spot does not pass for progress. A car with
    // no applied speed has 0 on both sides and does not back off.
    if (std::hypot(p.x - checkedAt.x, p.z - checkedAt.z) < 0.25f * drivenSinceCheck)
        backOffTime = BACK_OFF_TIME;
    stuckTime = drivenSinceCheck = 0;
}

bool AICarMovement::ProbeHits(float side) const {
    // No layers chosen means nothing counts as an obstacle, and the ray is saved.
    if (obstaclesLayers == 0) return false;
    const eng::Transform& t = GetTransform();
    const ProbeRay ray = MakeProbeRay(t.position(), t.forward(), t.right(), side);
    return eng::Raycast(ray.origin, ray.direction, detectDistance, static_cast<uint32_t>(obstaclesLayers));
}

void AICarMovement::TakeTurn() {
    if (avoidObstacles) {
        // The right ray is asked first, so with both blocked a fresh turn goes left. If only the
        // left ray still hits a step later, avoidingTurn is already -1 and the car keeps turning
        // left; it returns to 0 once both are clear.
        if (ProbeHits(1)) {
            avoidingTurn = avoidingTurn != 0 ? avoidingTurn : -1.0f;
            Rotate(avoidingTurn);
            return;
        }
        if (ProbeHits(-1)) {
            avoidingTurn = avoidingTurn != 0 ? avoidingTurn : 1.0f;
            Rotate(avoidingTurn);
            return;
        }
        avoidingTurn = 0;
    }
    const eng::Transform& t = GetTransform();
    const eng::Vec3 toTarget = targetPosition - t.position();
    float d = 0;
    // Inside chaseAngle the car drives straight: at 20, a target 15 degrees off leaves d at 0,
    // while one 25 degrees off is steered towards. This keeps it from twitching around the exact
    // heading.
    if (eng::Angle(t.forward(), toTarget) > chaseAngle) d = ChaseAngle(t.forward(), toTarget, eng::Up());
    Rotate(d);
}

// Yields a side to steer to, not an angle; TakeTurn hands the result straight to Rotate.
float AICarMovement::ChaseAngle(eng::Vec3 forward, eng::Vec3 targetDirection, eng::Vec3 up) {
    return TargetSide(forward, targetDirection, up);
}

void AICarMovement::Rotate(float d) {
    DoSkidTrail(d);
    SteerBody(d, eng::Time().deltaTime);
}

float AICarMovement::CollisionImpulse() const {
    return GameConstants::AI_CAR_COLLISION_IMPULSE;
}

void AICarMovement::OnContactEnter(const eng::Contact& contact) {
    eng::GameObject* other = contact.gameObject.Get();
    if (!other ||
        !(other->CompareTag(GameConstants::TAG_ENEMY) || other->CompareTag(GameConstants::TAG_PLAYER)))
        return;
    // A hit restarts the START_WAIT of 0.4 s, so the knock carries the car before it drives and
    // steers again.
    elapsedEngineStartWaiting = 0;
    ReactToCarContact(contact);
    if (targetPlayer.Get() == other) AssignTargetPlayer();
    // Overwritten by each car contact, so the latest one gets the credit in EnemyDied.
    lastCollidedEnemy = other;
}

// The isDead test lets a death count once, however many sensors report it; a second call would
// credit the hitter again.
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
    // The size is read after this car has left the list: with the human and this rival in it, 2
    // becomes 1 and the human wins if still alive.
    if (match && match->gamePlayCarList.size() <= 1) CheckForPlayerWinner(*match);
}

void AICarMovement::FireIfLost() {
    FireLostCar(GetComponent<AICarController>(), GetTransform(), deadTime, eng::Time().deltaTime);
}

void AICarMovement::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& entered = other.Object();
    // A temporary target ends here whether or not it was the one chased, so it is not offered to
    // TakeShield.
    if (entered.CompareTag(GameConstants::TAG_TEMP_TARGET)) {
        if (targetPlayer.Get() == &entered) AssignTargetPlayer();
        return;
    }
    TakeShield(entered);
}

eng::GameObject* AICarMovement::ShieldBubble() const {
    return shieldObj.Get();
}

float AICarMovement::ShieldSpeedIncrease() const {
    return GameConstants::SHIELD_SPEED_INCR;
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::AICarMovement, [](eng::TypeBuilder<kurvo::AICarMovement>& t) {
    using A = kurvo::AICarMovement;
    // The 180 limit matches the largest angle two directions can form; a chaseAngle of 180 would
    // leave the car driving straight.
    t.Base("CarMovement")
        .Field("shieldObj", &A::shieldObj)
        .Field("chaseAngleRange", &A::chaseAngleRange, eng::Within{0, 180})
        .Field("avoidObstacles", &A::avoidObstacles)
        .Field("detectDistance", &A::detectDistance, eng::Within{0, 100})
        .Field("obstaclesLayers", &A::obstaclesLayers)
        .Op("AssignTargetPlayer", &A::AssignTargetPlayer)
        .Op("EnemyDied", &A::EnemyDied);
});
