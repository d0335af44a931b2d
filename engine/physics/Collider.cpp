/*
 * Registers the collider shapes' fields with their ranges and ties each collider to the physics
 * world. Enabling a collider gets it a record from the world, and disabling or destroying it hands
 * that record back. Setters only mark the record stale, and the two queries call Refresh first, so
 * they answer from settled membership and shapes.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

ENG_REGISTER_COMPONENT(Collider, [](TypeBuilder<Collider>& t) {
    t.Field("center", &Collider::center, Within{-1e3, 1e3})
        .Field("isTrigger", &Collider::isTrigger)
        .Field("friction", &Collider::friction, Within{0, 10})
        .Field("bounciness", &Collider::bounciness, Within{0, 1});
});
ENG_REGISTER_COMPONENT(BoxCollider, [](TypeBuilder<BoxCollider>& t) {
    t.Base("Collider").Field("size", &BoxCollider::size, Within{1e-3, 5e3});
});
ENG_REGISTER_COMPONENT(SphereCollider, [](TypeBuilder<SphereCollider>& t) {
    t.Base("Collider").Field("radius", &SphereCollider::radius, Within{1e-3, 1e3});
});
ENG_REGISTER_COMPONENT(CapsuleCollider, [](TypeBuilder<CapsuleCollider>& t) {
    t.Base("Collider")
        .Field("radius", &CapsuleCollider::radius, Within{1e-3, 1e3})
        .Field("height", &CapsuleCollider::height, Within{1e-3, 1e3})
        .Field("direction", &CapsuleCollider::direction, Within{0, 2});
});
ENG_REGISTER_COMPONENT(CylinderCollider, [](TypeBuilder<CylinderCollider>& t) {
    t.Base("Collider")
        .Field("radius", &CylinderCollider::radius, Within{1e-3, 1e3})
        .Field("height", &CylinderCollider::height, Within{1e-3, 1e3})
        .Field("direction", &CylinderCollider::direction, Within{0, 2});
});

Collider::~Collider() {
    if (system && record) system->world->RemoveCollider(record);
}

void Collider::OnEnable() {
    system = &PhysicsSystem::Of(GetScene().GetEngine());
    record = system->world->AddCollider(*this);
}

void Collider::OnDisable() {
    if (system && record) system->world->RemoveCollider(record);
    // A null record means "not in the world" to every method here, and it keeps the destructor
    // from removing the same record twice.
    record = nullptr;
}

void Collider::SetCenter(const Vec3& c) {
    center = c;
    MarkChanged();
}

void Collider::SetIsTrigger(bool trigger) {
    isTrigger = trigger;
    MarkChanged();
}

void Collider::MarkChanged() {
    if (!record) return;
    record->shapeDirty = true;
    // A trigger is not part of its body's shape, so only a solid member makes the body rebuild.
    if (record->owner && !record->trigger) record->owner->shapeDirty = true;
    // Membership and trigger state are settled again before the next step or query.
    record->attached = record->attached && record->trigger == isTrigger;
    system->world->membershipDirty = true;
}

RigidBody* Collider::attachedRigidbody() const {
    if (!record) return nullptr;
    system->world->Refresh();
    // The owner is read only after Refresh, which may have changed it.
    return record && record->owner ? record->owner->rigidBody : nullptr;
}

void Collider::GetBounds(Vec3& min, Vec3& max) const {
    min = max = GetTransform().position();
    if (!record) return;
    PhysicsSystem::World& w = *system->world;
    w.Refresh();
    if (!record || !record->shape) return;
    btTransform tr;
    if (record->object) {
        tr = record->object->getWorldTransform();
    } else if (record->owner) {
        Pose p = w.BodyObjectPose(*record->owner);
        // A solid member has no object of its own, so its pose is composed from the body's: body
        // at (10,0,0) turned 90 degrees about y, relPos (0,0,2), gives (12,0,0).
        tr = ToBt(p.position + p.rotation * record->relPos, p.rotation * record->relRot);
    } else {
        return;
    }
    btVector3 lo, hi;
    record->shape->getAabb(tr, lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

}  // namespace eng
