// The poses carried between transforms and Bullet: game writes moved into the bodies before a
// step, and the bodies' poses written back into the transforms after it.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {

// Sets a world pose through the parent. The parent's inverse turns the world point into its space,
// and the rotation is the parent's inverse times the world one: under a parent yawed 90 degrees, a
// world yaw of 120 is stored as 30. WriteBack leaves rec.stamp alone, so it relies on this write
// not changing the stamp SyncBody compares.
void SetWorldPoseSilently(Transform& t, const Vec3& pos, const Quat& rot) {
    if (Transform* p = t.parent())
        t.SetLocalPoseSilently(p->InverseTransformPoint(pos),
                               glm::normalize(glm::inverse(p->rotation()) * rot));
    else
        t.SetLocalPoseSilently(pos, glm::normalize(rot));
}

// Bullet keeps a body's origin at its centre of mass, while the object's origin lies comLocal away
// from it. With comLocal (0, 0.5, 0) and no rotation, a Bullet origin at y = 2 gives an object at
// y = 1.5. PlaceBody does the reverse.
Pose PhysicsSystem::World::BodyObjectPose(const BodyRecord& rec) const {
    const btTransform& tr = rec.rb->getWorldTransform();
    Quat rot = glm::normalize(FromBt(tr.getRotation()));
    return {FromBt(tr.getOrigin()) - rot * rec.comLocal, rot};
}

void PhysicsSystem::World::PlaceBody(BodyRecord& rec, const Vec3& pos, const Quat& rot) {
    btTransform tr = ToBt(pos + rot * rec.comLocal, rot);
    rec.rb->setWorldTransform(tr);
    rec.rb->setInterpolationWorldTransform(tr);
    // RebuildBody places a body while it is out of the world, where there is no broadphase box to
    // update.
    if (rec.inWorld) dynamics->updateSingleAabb(rec.rb.get());
}

bool PhysicsSystem::World::SyncBody(BodyRecord& rec) {
    Transform& t = rec.rigidBody->GetTransform();
    uint64_t s = ChainStamp(t, nullptr);
    if (s == rec.stamp && t.parent() == rec.parentSeen) return false;
    rec.stamp = s;
    rec.parentSeen = t.parent();
    for (ColliderRecord* m : rec.members)
        if (!SameScale(m->collider->GetTransform().lossyScale(), m->builtScale)) rec.shapeDirty = true;
    // Triggers are only marked here; the collider loop in SyncIn rebuilds them after the bodies
    // are in place.
    for (ColliderRecord* tr : rec.triggers)
        if (!SameScale(tr->collider->GetTransform().lossyScale(), tr->builtScale)) tr->shapeDirty = true;
    Pose p{t.position(), t.rotation()};
    if (rec.shapeDirty)
        RebuildBody(rec);
    else
        PlaceBody(rec, p.position, p.rotation);
    // Both poses are set so that a teleport is not drawn as a slide: moved from x = 0 to x = 50,
    // the body would otherwise appear at 25 for alpha 0.5.
    rec.current = rec.previous = p;
    return true;
}

void PhysicsSystem::World::SyncIn() {
    Refresh();
    // Bullet stores a proxy's group and mask when the object is added, so changed layer rules take
    // effect only after each one is added again.
    if (layersVersion != Layers::Version()) {
        layersVersion = Layers::Version();
        for (auto& b : bodies) Readd(*b);
        for (auto& c : colliders) Readd(*c);
    }
    for (auto& owned : bodies) {
        BodyRecord& rec = *owned;
        if (rec.rigidBody->Object().Layer() != rec.layer) Readd(rec);
        SyncBody(rec);
        const Transform& bt = rec.rigidBody->GetTransform();
        for (ColliderRecord* m : rec.members) {
            const Transform& ct = m->collider->GetTransform();
            // The stamp is taken relative to the body, so that the body's own motion does not
            // count as a part moving.
            uint64_t s = ChainStamp(ct, &bt);
            if (s == m->stamp && ct.parent() == m->parentSeen) continue;
            m->stamp = s;
            if (ct.parent() != m->parentSeen) {
                membershipDirty = true;
                continue;
            }
            // Without a compound the single part is the body's shape and comLocal is its offset,
            // so even a plain move needs a rebuild.
            if (!SameScale(ct.lossyScale(), m->builtScale) || !rec.compound) {
                rec.shapeDirty = true;
                continue;
            }
            // A part that moves inside its body (a turning chassis) keeps the pair's contacts.
            RelativePose(bt, *m->collider, m->relPos, m->relRot);
            rec.compound->updateChildTransform(m->childIndex, ToBt(m->relPos - rec.comLocal, m->relRot),
                                               true);
        }
        // Done after the loop, so several changed parts cost one rebuild and RebuildBody does not
        // sort the members while they are being walked.
        if (rec.shapeDirty) RebuildBody(rec);
    }
    for (auto& owned : colliders) {
        ColliderRecord& rec = *owned;
        if (!rec.object || !rec.attached) continue;
        const Transform& ct = rec.collider->GetTransform();
        if (ct.parent() != rec.parentSeen) {
            membershipDirty = true;
            continue;
        }
        if (rec.collider->Object().Layer() != rec.layer) Readd(rec);
        const Transform* stop = rec.owner ? &rec.owner->rigidBody->GetTransform() : nullptr;
        uint64_t s = ChainStamp(ct, stop);
        bool moved = s != rec.stamp;
        if (moved && !SameScale(ct.lossyScale(), rec.builtScale)) rec.shapeDirty = true;
        if (rec.shapeDirty) {
            RebuildStatic(rec);
            continue;
        }
        if (moved) {
            rec.stamp = s;
            if (rec.owner) RelativePose(*stop, *rec.collider, rec.relPos, rec.relRot);
        }
        // A trigger on a body is placed again every time, since its body may have moved while its
        // own relative stamp stayed the same.
        if (moved || rec.owner) PlaceOwnObject(rec);
    }
    if (membershipDirty) Refresh();
}

void PhysicsSystem::World::WriteBack() {
    for (auto& owned : bodies) {
        BodyRecord& rec = *owned;
        // Shifted before the kinematic check, so a kinematic body that stands still ends with two
        // equal poses to draw between.
        rec.previous = rec.current;
        if (rec.rigidBody->isKinematic()) continue;
        if (rec.rigidBody->constraints() != RigidBody::FREEZE_NONE) HoldFrozenAxes(rec);
        Pose p = BodyObjectPose(rec);
        SetWorldPoseSilently(rec.rigidBody->GetTransform(), p.position, p.rotation);
        rec.current = p;
    }
}

}  // namespace eng
