/*
 * Turns steering, propulsion, contacts and shield pick-ups into the motion and look of a car.
 * SteerBody writes the pose of the body, base, chassis and wheels, while Propel raises
 * appliedSpeed towards speed and sets the velocity; the wheel spin reads the appliedSpeed that
 * Propel left. A car contact stops the body and starts routines that work over several frames
 * beside those updates, sharing appliedSpeed and the chassis materials with them.
 * TakeChassisMaterialCopies has to run before a hit flash, which otherwise finds no materials to
 * tint. A shield raises mass and speed until its delayed call takes the same amounts off again.
 */
#include "game/cars/CarMovement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Hash.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "game/cars/CarElimination.h"
#include "game/cars/DrivingMath.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/match/MatchTrace.h"

namespace kurvo {

const int CarMovement::ANIM_SKID_HASH_VALUE = eng::NameHash("Skid");
const int CarMovement::ANIM_MOVE_HASH_VALUE = eng::NameHash("Move");
const int CarMovement::ANIM_SPAWN_HASH_VALUE = eng::NameHash("Spawn");

void CarMovement::ClampFrontWheels() {
    // SteerBody steers the first frontWheels entries of the wheel list, so a car with two wheels
    // and a value of 4 ends up with 2.
    frontWheels = std::clamp(frontWheels, 0, static_cast<int>(wheels.size()));
}

void CarMovement::TakeChassisMaterialCopies() {
    // Both lists are emptied first, so a car without a chassis or renderer is left with no
    // materials and its flash loops do nothing. Entry i of one list belongs to entry i of the
    // other. Run this before any flash, or a tinted colour would be kept as the default.
    carChasisMaterials.clear();
    defaultChasisColors.clear();
    if (!chassis) return;
    auto* renderer = chassis->GetComponent<eng::MeshRenderer>();
    if (!renderer) return;
    carChasisMaterials = renderer->materials();
    defaultChasisColors.reserve(carChasisMaterials.size());
    for (const auto& m : carChasisMaterials) defaultChasisColors.push_back(m->color);
}

void CarMovement::PlayAnimation(int hash) {
    if (animator) animator->Play(hash);
}

float CarMovement::KeptAngle::Read(const eng::Transform& t, int axis) const {
    // If Write stored a count of 7, the kept degrees hold while the count is still 7; a write from
    // elsewhere makes it 8, and the angle is then worked out from the rotation.
    if (writes != 0 && t.RotationWrites() == writes) return degrees;
    return t.localEulerAngles()[axis];
}

void CarMovement::KeptAngle::Write(eng::Transform& t, int axis, float to) {
    // This replaces the whole local rotation, so a part driven through here keeps no angle about
    // its other axes.
    t.SetLocalRotation(eng::AngleAxis(to, axis == 1 ? eng::Up() : eng::Forward()));
    // Taken after the rotation is set, so that the count includes this write; taken earlier, the
    // next Read would reject its own angle.
    writes = t.RotationWrites();
    degrees = to;
}

void CarMovement::SteerBody(float d, float dt) {
    const bool turning = d != 0;
    if (carBase) {
        eng::Transform& base = carBase->GetTransform();
        const float wobble = driftWobble * std::sin(driftWobbleRate * static_cast<float>(eng::Time().time));
        float target = turning ? driftAngle * d + wobble : 0.0f;
        // The rate is the share of the remaining gap closed in this update: with a target of 50,
        // an angle of 0 and dt 0.02, the base turns 1 degree, and less each time as it gets
        // nearer.
        float rate = turning ? dt : straightenRate * dt;
        baseYaw.Write(base, 1, eng::LerpAngle(baseYaw.Read(base, 1), target, rate));
    }
    // The turn is written straight into the body's rotation, not applied as a torque.
    if (eng::RigidBody* body = myBody.Get())
        body->SetRotation(body->rotation() * eng::AngleAxis(d * rotateSpeed, eng::Up()));
    if (chassis) {
        eng::Transform& c = chassis->GetTransform();
        float target = turning ? leanAngle * d : 0.0f;
        float rate = turning ? dt : straightenRate * dt;
        chassisLean.Write(c, 2, eng::LerpAngle(chassisLean.Read(c, 2), target, rate));
    }
    PlayAnimation(turning ? ANIM_SKID_HASH_VALUE : ANIM_MOVE_HASH_VALUE);
    const float steerTarget = turning ? driftAngle * d : 0.0f;
    const float steerRate = (turning ? wheelSteerRate : straightenRate) * dt;
    // At dt 0.02, speed 10 and a spin rate of 60 this gives 12 degrees. It follows appliedSpeed,
    // so the wheels slow down with the car after a knock-back.
    const float spin = dt * appliedSpeed * (turning ? driftWheelSpinRate : wheelSpinRate);
    for (size_t i = 0; i < wheels.size(); ++i) {
        eng::GameObject* wheel = wheels[i].Get();
        if (!wheel) continue;
        eng::Transform& w = wheel->GetTransform();
        // Steered wheels must come first in the list; the others only spin.
        if (static_cast<int>(i) < frontWheels) {
            if (i < wheelYaw.size())
                wheelYaw[i].Write(w, 1, eng::LerpAngle(wheelYaw[i].Read(w, 1), steerTarget, steerRate));
            else
                w.SetLocalEulerAngles({0, eng::LerpAngle(w.localEulerAngles().y, steerTarget, steerRate), 0});
        }
        // The spin goes on the wheel's first child because the steering overwrites the wheel's own
        // rotation, which would wipe out spin gathered there. A wheel without children does not
        // spin.
        if (w.childCount() > 0) {
            eng::Transform& rim = *w.GetChild(0);
            rim.SetLocalRotation(rim.localRotation() * eng::AngleAxis(spin, eng::Right()));
        }
    }
}

bool CarMovement::StartWaitOver(float threshold, float stepLength) {
    // The step is added before the test, so a threshold of 0 is met on the first call. Nothing
    // here resets the count.
    elapsedEngineStartWaiting += stepLength;
    return elapsedEngineStartWaiting >= threshold;
}

void CarMovement::Propel(float stepLength) {
    // The whole velocity is replaced, its vertical part included, so whatever falling or
    // knock-back had added to it since the last call is lost.
    appliedSpeed = AcceleratedSpeed(appliedSpeed, speed, stepLength);
    if (eng::RigidBody* body = myBody.Get()) body->SetVelocity(GetTransform().forward() * appliedSpeed);
}

eng::Ref<eng::GameObject> CarMovement::MakeSkidTrail(eng::Ref<eng::GameObject>& trail,
                                                     const eng::Ref<eng::GameObject>& generator) {
    // One trail object per side is made and then reused by each later drift.
    if (trail) {
        trail->SetActive(true);
        return trail;
    }
    if (!generator || !skidTrailTemplate) return {};
    const eng::Transform& g = generator->GetTransform();
    eng::GameObject* made =
        eng::Instantiate(skidTrailTemplate, g.position(), eng::Quat(1, 0, 0, 0), &GetTransform());
    if (made) {
        // The trail hangs under the car, so the copied local position matches the generator's
        // place when the generator is a direct child of the car too.
        made->GetTransform().SetLocalPosition(g.localPosition());
        trail = made;
    }
    return trail;
}

void CarMovement::PrepareSkidTrails() {
    for (auto [trail, generator] : {std::pair{&skidTrailLeft, &backwardLeftSkidGenerator},
                                    std::pair{&skidTrailRight, &backwardRightSkidGenerator}}) {
        if (*trail) continue;
        eng::GameObject* made = MakeSkidTrail(*trail, *generator).Get();
        if (!made) continue;
        if (auto* t = made->GetComponent<eng::TrailRenderer>()) t->Clear();
        made->SetActive(false);
    }
}

void CarMovement::DoSkidTrail(float d) {
    // Only a change between turning and straight acts here. Going from 1 directly to -1 enters
    // neither branch, so the same marks run on. The flag is set even if no trail could be made, so
    // a car without a template does not try again at every update.
    if (d != 0 && !leavingSkidTrail) {
        MakeSkidTrail(skidTrailLeft, backwardLeftSkidGenerator);
        MakeSkidTrail(skidTrailRight, backwardRightSkidGenerator);
        leavingSkidTrail = true;
    } else if (d == 0 && leavingSkidTrail) {
        for (eng::GameObject* trail : {skidTrailLeft.Get(), skidTrailRight.Get()}) {
            if (!trail) continue;
            if (auto* t = trail->GetComponent<eng::TrailRenderer>()) t->Clear();
            trail->SetActive(false);
        }
        leavingSkidTrail = false;
    }
}

void CarMovement::StopAllVelocities() {
    if (eng::RigidBody* body = myBody.Get()) {
        body->SetVelocity(eng::Vec3(0));
        body->SetAngularVelocity(eng::Vec3(0));
    }
}

void CarMovement::ReactToCarContact(const eng::Contact& contact) {
    // The stop comes before the knock-back, since it would otherwise cancel the first impulse. A
    // shielded car keeps its appliedSpeed, so the next Propel takes it back up from there.
    StopAllVelocities();
    if (!isShielded) StartRoutine(ApplyReboundForce(contact));
    StartRoutine(CarHitSplashAnimation());
}

// The contact is read only before the first wait; it does not outlive the handler that passed it.
eng::Routine CarMovement::ApplyReboundForce(const eng::Contact& contact) {
    // Half of the top speed, not of the current one: with speed 10 the car goes on from 5, even if
    // it was only doing 2.
    appliedSpeed = speed * 0.5f;
    // A contact without a rigid body counts as mass 0, which makes the push zero.
    const float otherMass = contact.rigidbody ? contact.rigidbody->mass() : 0.0f;
    const eng::Vec3 point = contact.pointCount == 0 ? GetTransform().position() : contact.points[0].point;
    // Worked out once, before the first wait, and reused on all three frames. A factor of 2, a
    // mass of 3 and a level contact give an impulse of 6 per frame, 18 in total.
    const eng::Vec3 push =
        KnockbackDirection(GetTransform().position(), point) * (CollisionImpulse() * otherMass);
    for (int i = 0; i < 3; ++i) {
        if (eng::RigidBody* body = myBody.Get()) body->AddForce(push, eng::ForceMode::Impulse);
        co_await eng::NextFrame{};
    }
}

eng::Routine CarMovement::CarHitSplashAnimation() {
    float t = 0;
    const size_t n = carChasisMaterials.size();
    while (t < 1) {
        // With frames of 0.03 s, t runs 0.6, 1.2 on the way up and 0.6, 0 on the way back.
        t += eng::Time().deltaTime * 20;
        co_await eng::NextFrame{};
        // Chosen anew on each frame, so a shield that starts or ends during the flash changes its
        // colour.
        const eng::Color flash =
            isShielded ? GameConstants::SHIELD_COLLISION_FLASH_COLOR : GameConstants::COLLISION_FLASH_COLOR;
        // The list is measured again after each wait, because it can be refilled between frames.
        for (size_t i = 0; i < n && i < carChasisMaterials.size(); ++i)
            carChasisMaterials[i]->color = eng::Lerp(carChasisMaterials[i]->color, flash, t);
    }
    while (t > 0) {
        t -= eng::Time().deltaTime * 20;
        co_await eng::NextFrame{};
        // As t falls the weight moves to the default colour, and t = 0 gives exactly that colour.
        for (size_t i = 0; i < n && i < carChasisMaterials.size() && i < defaultChasisColors.size(); ++i)
            carChasisMaterials[i]->color = eng::Lerp(defaultChasisColors[i], carChasisMaterials[i]->color, t);
    }
}

eng::Routine CarMovement::ThrowCarForce() {
    eng::Random& random = eng::Engine::Current().random;
    for (int i = 0; i < 3; ++i) {
        GameController* match = gameController.Get();
        eng::GameObject* track = match ? match->environmentTrack.Get() : nullptr;
        // Without a match or a track the world origin serves as the centre.
        const eng::Vec3 centre = track ? track->GetTransform().position() : eng::Vec3(0);
        if (eng::RigidBody* body = myBody.Get()) {
            body->AddForce(eng::Normalize(GetTransform().position() - centre) * throwForce);
            // Drawn one by one in the order x, y, z, so a given random state leads to the same
            // spin.
            const float x = random.Range(throwTorqueMin.x, throwTorqueMax.x);
            const float y = random.Range(throwTorqueMin.y, throwTorqueMax.y);
            const float z = random.Range(throwTorqueMin.z, throwTorqueMax.z);
            body->AddRelativeTorque({x, y, z});
        }
        co_await eng::NextFrame{};
    }
}

void CarMovement::TakeShield(eng::GameObject& pickup) {
    if (!pickup.CompareTag(GameConstants::TAG_SHIELD) || pickup.IsDestroyed()) return;
    GetScene().Destroy(pickup);
    MatchEvent("shield pick-up", [&] {
        return nlohmann::json{{"car", Object().Name()},
                              {"human", Object().CompareTag(GameConstants::TAG_PLAYER)}};
    });
    isShielded = true;
    // Mass and speed are added to, not set, so two overlapping shields add up and each expiry
    // removes one share.
    if (eng::RigidBody* body = myBody.Get()) body->SetMass(body->mass() + GameConstants::SHIELD_INCR_MASS);
    speed += ShieldSpeedIncrease();
    ShowObject(ShieldBubble(), true);
    // The call is made by name; keep the string equal to the Op registered at the end of the file.
    Invoke("StopShieldPowerUp", GameConstants::SHIELD_POWERUP_TIME);
}

void CarMovement::StopShieldPowerUp() {
    isShielded = false;
    if (eng::RigidBody* body = myBody.Get()) body->SetMass(body->mass() - GameConstants::SHIELD_INCR_MASS);
    // This restores the old speed only if ShieldSpeedIncrease() returns what it did at the
    // pick-up. An appliedSpeed above the lowered limit is cut by the next Propel.
    speed -= ShieldSpeedIncrease();
    ShowObject(ShieldBubble(), false);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::CarMovement, [](eng::TypeBuilder<kurvo::CarMovement>& t) {
    using C = kurvo::CarMovement;
    // The fixed range of frontWheels cannot know how many wheels a car has; ClampFrontWheels
    // narrows it to that.
    t.Field("isShielded", &C::isShielded)
        .Field("animator", &C::animator)
        .Field("speed", &C::speed, eng::Within{0, 100})
        .Field("rotateSpeed", &C::rotateSpeed, eng::Within{0, 50})
        .Field("driftAngle", &C::driftAngle, eng::Within{0, 90})
        .Field("leanAngle", &C::leanAngle, eng::Within{0, 90})
        .Field("driftWobble", &C::driftWobble, eng::Within{0, 1e3})
        .Field("driftWobbleRate", &C::driftWobbleRate, eng::Within{0, 1e3})
        .Field("wheelSpinRate", &C::wheelSpinRate, eng::Within{0, 1e4})
        .Field("driftWheelSpinRate", &C::driftWheelSpinRate, eng::Within{0, 1e4})
        .Field("wheelSteerRate", &C::wheelSteerRate, eng::Within{0, 1e3})
        .Field("straightenRate", &C::straightenRate, eng::Within{0, 1e3})
        .Field("throwForce", &C::throwForce, eng::Within{0, 1e4})
        .Field("throwTorqueMin", &C::throwTorqueMin, eng::Within{0, 1e4})
        .Field("throwTorqueMax", &C::throwTorqueMax, eng::Within{0, 1e4})
        .Field("chassis", &C::chassis)
        .Field("carBase", &C::carBase)
        .Field("wheels", &C::wheels)
        .Field("frontWheels", &C::frontWheels, eng::Within{0, 16})
        .Field("skidTrailTemplate", &C::skidTrailTemplate)
        .Field("backwardLeftSkidGenerator", &C::backwardLeftSkidGenerator)
        .Field("backwardRightSkidGenerator", &C::backwardRightSkidGenerator)
        .Op("StopShieldPowerUp", &C::StopShieldPowerUp);
});
