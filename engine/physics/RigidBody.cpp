/*
 * Puts a component's settings and motion in front of its Bullet body, which exists only between
 * OnEnable and OnDisable. While there is a record, setters store the value and pass it on to the
 * world at once, and velocities and poses are read from Bullet. Without one, settings wait in the
 * fields, velocities in the pending pair and poses in the transform, and AddBody picks them all
 * up. Forces and torques have no such waiting place and are dropped.
 */
#include "engine/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

void RigidBody::Describe(TypeBuilder<RigidBody>& t) {
    t.Field("mass", &RigidBody::massValue, Within{1e-3, 1e3})
        .Field("useGravity", &RigidBody::gravity)
        .Field("isKinematic", &RigidBody::kinematic)
        .Field("drag", &RigidBody::linearDrag, Within{0, 100})
        .Field("angularDrag", &RigidBody::rotationalDrag, Within{0, 100})
        .Field("freezePositionX", &RigidBody::freezePositionX)
        .Field("freezePositionY", &RigidBody::freezePositionY)
        .Field("freezePositionZ", &RigidBody::freezePositionZ)
        .Field("freezeRotationX", &RigidBody::freezeRotationX)
        .Field("freezeRotationY", &RigidBody::freezeRotationY)
        .Field("freezeRotationZ", &RigidBody::freezeRotationZ);
}
ENG_REGISTER_COMPONENT(RigidBody, &RigidBody::Describe);

// A world destroyed first clears both pointers in its bodies, so a component that outlives it
// touches nothing here.
RigidBody::~RigidBody() {
    if (system && record) system->world->RemoveBody(record);
}

void RigidBody::OnEnable() {
    system = &PhysicsSystem::Of(GetScene().GetEngine());
    record = system->world->AddBody(*this);
}

// RemoveBody deletes the record and zeroes the pending velocities: a body enabled again starts at
// rest unless a velocity was written while it was off.
void RigidBody::OnDisable() {
    if (system && record) system->world->RemoveBody(record);
    record = nullptr;
}

void RigidBody::SetMass(float m) {
    // Zero, negative and NaN masses all fail the comparison and become MIN_MASS; Bullet would take
    // a mass of 0 as a static body.
    massValue = m > MIN_MASS ? m : MIN_MASS;
    if (record) system->world->ApplyMass(*record);
}

Vec3 RigidBody::velocity() const {
    return record ? FromBt(record->rb->getLinearVelocity()) : pendingVelocity;
}

// The linear factor scales each axis: with (1, 0, 1), a written (3, 5, 2) becomes (3, 0, 2).
void RigidBody::SetVelocity(const Vec3& v) {
    if (!record) {
        pendingVelocity = v;
        return;
    }
    if (kinematic) return;
    // A frozen axis keeps its position even against a written velocity.
    record->rb->setLinearVelocity(ToBt(v) * record->rb->getLinearFactor());
}

Vec3 RigidBody::angularVelocity() const {
    return record ? FromBt(record->rb->getAngularVelocity()) : pendingAngularVelocity;
}

void RigidBody::SetAngularVelocity(const Vec3& w) {
    if (!record) {
        pendingAngularVelocity = w;
        return;
    }
    if (kinematic) return;
    record->rb->setAngularVelocity(ToBt(w) * record->rb->getAngularFactor());
}

void RigidBody::SetUseGravity(bool on) {
    gravity = on;
    if (record) system->world->ApplyFlags(*record);
}

// The field changes before Readd because the broadphase filter asks isKinematic(): a solid static
// collider pairs with a dynamic body but not with a kinematic one.
void RigidBody::SetIsKinematic(bool on) {
    if (kinematic == on) return;
    kinematic = on;
    if (!record) return;
    PhysicsSystem::World& w = *system->world;
    w.ApplyFlags(*record);
    w.ApplyMass(*record);
    if (on) {
        // Written straight to Bullet, since SetVelocity already ignores a kinematic body.
        record->rb->setLinearVelocity(btVector3(0, 0, 0));
        record->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    // Which pairs are considered depends on it.
    w.Readd(*record);
}

void RigidBody::SetDrag(float d) {
    linearDrag = d;
    if (record) system->world->ApplyFlags(*record);
}

void RigidBody::SetAngularDrag(float d) {
    rotationalDrag = d;
    if (record) system->world->ApplyFlags(*record);
}

uint32_t RigidBody::constraints() const {
    uint32_t f = 0;
    if (freezePositionX) f |= FREEZE_POSITION_X;
    if (freezePositionY) f |= FREEZE_POSITION_Y;
    if (freezePositionZ) f |= FREEZE_POSITION_Z;
    if (freezeRotationX) f |= FREEZE_ROTATION_X;
    if (freezeRotationY) f |= FREEZE_ROTATION_Y;
    if (freezeRotationZ) f |= FREEZE_ROTATION_Z;
    return f;
}

void RigidBody::SetConstraints(uint32_t f) {
    freezePositionX = f & FREEZE_POSITION_X;
    freezePositionY = f & FREEZE_POSITION_Y;
    freezePositionZ = f & FREEZE_POSITION_Z;
    freezeRotationX = f & FREEZE_ROTATION_X;
    freezeRotationY = f & FREEZE_ROTATION_Y;
    freezeRotationZ = f & FREEZE_ROTATION_Z;
    if (!record) return;
    system->world->ApplyConstraints(*record);
    system->world->HoldFrozenAxes(*record);
}

// An impulse changes the velocity at once, a force acts over the next step: on 2 kg, an impulse of
// 10 adds 5 m/s, a force of 10 over 0.02 s adds 0.1 m/s.
void RigidBody::AddForce(const Vec3& v, ForceMode mode) {
    if (!record || kinematic) return;
    if (mode == ForceMode::Impulse)
        record->rb->applyCentralImpulse(ToBt(v));
    else
        record->rb->applyCentralForce(ToBt(v));
}

void RigidBody::AddTorque(const Vec3& torque, ForceMode mode) {
    if (!record || kinematic) return;
    if (mode == ForceMode::Impulse) {
        record->rb->applyTorqueImpulse(ToBt(torque));
        system->world->HoldFrozenAxes(*record);
    } else {
        record->rb->applyTorque(ToBt(torque));
    }
}

void RigidBody::AddRelativeTorque(const Vec3& torque, ForceMode mode) {
    if (!record) return;
    // Turns the torque from the body's axes to the world's: after a quarter turn about Y, local +X
    // becomes world -Z.
    AddTorque(rotation() * torque, mode);
}

Vec3 RigidBody::position() const {
    if (!record) return GetTransform().position();
    system->world->SyncBody(*record);
    return system->world->BodyObjectPose(*record).position;
}

Quat RigidBody::rotation() const {
    if (!record) return GetTransform().rotation();
    system->world->SyncBody(*record);
    return system->world->BodyObjectPose(*record).rotation;
}

void RigidBody::SetPosition(const Vec3& p) {
    if (!record) {
        GetTransform().SetPosition(p);
        return;
    }
    PhysicsSystem::World& w = *system->world;
    // Taken in first, so the rotation kept below includes a transform write made since the last
    // step.
    w.SyncBody(*record);
    Quat rot = w.BodyObjectPose(*record).rotation;
    w.PlaceBody(*record, p, rot);
    // Silent, so the next step doesn't take this for a game write and place the body again.
    SetWorldPoseSilently(GetTransform(), p, rot);
    // Both poses move, so drawing doesn't sweep across a jump: from x 0 to 10, alpha 0.5 would
    // otherwise show 5.
    record->previous.position = record->current.position = p;
}

void RigidBody::SetRotation(const Quat& q) {
    if (!record) {
        GetTransform().SetRotation(q);
        return;
    }
    PhysicsSystem::World& w = *system->world;
    w.SyncBody(*record);
    Vec3 pos = w.BodyObjectPose(*record).position;
    Quat rot = glm::normalize(q);
    w.PlaceBody(*record, pos, rot);
    SetWorldPoseSilently(GetTransform(), pos, rot);
    // Only the rotation is reset; the position still blends between its last two steps.
    record->previous.rotation = record->current.rotation = rot;
}

}  // namespace eng
