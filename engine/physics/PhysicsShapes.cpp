// What a record becomes in Bullet: the shape of a collider at its world scale, a body's compound
// of its colliders, a static or trigger collider's own object, and a body's mass, flags and freezes.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

// The smallest extent given to a shape, so that a zero size or scale does not make a degenerate
// one.
constexpr float MIN_EXTENT = 0.001f;

// Mirrored and flat scales become usable sizes: (-2, 0, 1) gives (2, 0.001, 1).
Vec3 AbsScale(const Vec3& s) {
    return Vec3(std::max(std::fabs(s.x), MIN_EXTENT), std::max(std::fabs(s.y), MIN_EXTENT),
                std::max(std::fabs(s.z), MIN_EXTENT));
}

// 0, 1 and 2 stand for X, Y and Z; a value outside is clamped, so it can index a vector safely.
int Axis(int direction) {
    return std::clamp(direction, 0, 2);
}

// The radius of a round shape about `axis` in world units: scaled by the larger of the two scales
// across that axis.
float RadiusAcross(float radius, const Vec3& s, int axis) {
    // With radius 0.5, scale (1, 2, 3) and axis 1, the larger of 1 and 3 is taken and the radius
    // becomes 1.5.
    const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    return std::max(std::fabs(radius) * across, MIN_EXTENT);
}

// A shape of the collider's size in world units for the given world scale.
std::unique_ptr<btCollisionShape> BuildShape(const Collider& c, const Vec3& worldScale, float& volume) {
    Vec3 s = AbsScale(worldScale);
    switch (c.GetShape()) {
        case Collider::Shape::Box: {
            Vec3 half =
                glm::max(glm::abs(static_cast<const BoxCollider&>(c).size) * s * 0.5f, Vec3(MIN_EXTENT));
            volume = 8 * half.x * half.y * half.z;
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // A small box would lose its corners to the default margin; keep the margin inside it.
            float smallest = std::min({half.x, half.y, half.z});
            // At 0.2 this margin equals Bullet's default of 0.04, so the two meet without a jump;
            // a smallest half extent of 0.1 gets 0.02.
            if (smallest < 0.2f) box->setMargin(smallest * 0.2f);
            return box;
        }
        case Collider::Shape::Sphere: {
            float r =
                std::max(std::fabs(static_cast<const SphereCollider&>(c).radius) * std::max({s.x, s.y, s.z}),
                         MIN_EXTENT);
            volume = 4.0f / 3.0f * PI * r * r * r;
            return std::make_unique<btSphereShape>(r);
        }
        case Collider::Shape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            int axis = Axis(cap.direction);
            float r = RadiusAcross(cap.radius, s, axis);
            float h = std::fabs(cap.height) * s[axis];
            // The collider's height includes both caps, while Bullet wants only the distance
            // between their centres. Height 2 with radius 0.5 leaves 1; height 0.5 leaves 0, which
            // is a sphere of radius 0.5.
            float straight = std::max(h - 2 * r, 0.0f);
            volume = PI * r * r * straight + 4.0f / 3.0f * PI * r * r * r;
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
            return std::make_unique<btCapsuleShape>(r, straight);
        }
        case Collider::Shape::Cylinder: {
            const auto& cyl = static_cast<const CylinderCollider&>(c);
            int axis = Axis(cyl.direction);
            float r = RadiusAcross(cyl.radius, s, axis);
            // Bullet takes a cylinder as half extents, so a height of 2 becomes 1 along its axis.
            float halfH = std::max(std::fabs(cyl.height) * s[axis] * 0.5f, MIN_EXTENT);
            volume = PI * r * r * 2 * halfH;
            if (axis == 0) return std::make_unique<btCylinderShapeX>(btVector3(halfH, r, r));
            if (axis == 2) return std::make_unique<btCylinderShapeZ>(btVector3(r, r, halfH));
            return std::make_unique<btCylinderShape>(btVector3(r, halfH, r));
        }
    }
    // For a shape value outside the cases: a tiny sphere whose zero volume gives it no weight in
    // the body's centre of mass.
    volume = 0;
    return std::make_unique<btSphereShape>(MIN_EXTENT);
}

// q and -q are the same rotation, hence the absolute value of w. Expects a unit quaternion; the
// tolerance lets through a turn of about 0.16 degrees.
bool IsIdentity(const Quat& q) {
    return std::fabs(std::fabs(q.w) - 1.0f) < 1e-6f;
}
}  // namespace

// One bit per layer: layer 3 gives 8. The layer must be 0 to 31, and the shift is unsigned because
// layer 31 lands on the sign bit.
int FilterGroup(int layer) {
    return static_cast<int>(1u << layer);
}
int FilterMask(int layer) {
    return static_cast<int>(Layers::CollisionMask(layer));
}

bool SameScale(const Vec3& a, const Vec3& b) {
    return glm::all(glm::lessThan(glm::abs(a - b), Vec3(1e-6f)));
}

// The offset is in world units along the body's axes, with scale already applied: a child at local
// x = 1 under an unrotated body of scale 2 gets relPos.x = 2. Shapes are built at world scale too,
// so the two fit together.
void RelativePose(const Transform& bodyT, const Collider& c, Vec3& relPos, Quat& relRot) {
    const Transform& ct = c.GetTransform();
    Quat inv = glm::inverse(bodyT.rotation());
    relPos = inv * (ct.TransformPoint(c.center) - bodyT.position());
    relRot = glm::normalize(inv * ct.rotation());
}

void PhysicsSystem::World::RebuildBody(BodyRecord& rec) {
    RigidBody& body = *rec.rigidBody;
    Transform& bt = body.GetTransform();
    // The body leaves the world first, because the steps below may free the shape it still points
    // to.
    if (rec.inWorld) dynamics->removeRigidBody(rec.rb.get());
    rec.inWorld = false;
    RefreshMembers(rec);
    btCollisionShape* shape = BuildBodyShape(rec);
    rec.rb->setCollisionShape(shape);
    if (!rec.members.empty()) {
        // One surface serves the whole body: that of the member with the lowest seq, since
        // RefreshMembers has just sorted them.
        const Collider& first = *rec.members.front()->collider;
        rec.rb->setFriction(first.friction);
        rec.rb->setRestitution(first.bounciness);
    }
    // Needs the new shape already set, as the inertia is computed from it.
    ApplyMass(rec);
    SetSweep(rec, shape);
    // Recorded so that the next SyncBody does not take the pose handled here for a fresh move.
    rec.stamp = ChainStamp(bt, nullptr);
    rec.parentSeen = bt.parent();
    // Must follow BuildBodyShape, which sets the comLocal used to place the body.
    PlaceBody(rec, bt.position(), bt.rotation());
    rec.layer = body.Object().Layer();
    dynamics->addRigidBody(rec.rb.get(), FilterGroup(rec.layer), FilterMask(rec.layer));
    rec.inWorld = true;
    rec.shapeDirty = false;
    for (ColliderRecord* tr : rec.triggers) tr->shapeDirty = true;
}

void PhysicsSystem::World::RefreshMembers(BodyRecord& rec) {
    const Transform& bt = rec.rigidBody->GetTransform();
    // A fixed order makes the float sums and child indices independent of the order in which
    // members were gathered.
    std::sort(rec.members.begin(), rec.members.end(),
              [](const ColliderRecord* a, const ColliderRecord* b) { return a->seq < b->seq; });
    for (ColliderRecord* m : rec.members) {
        const Transform& ct = m->collider->GetTransform();
        Vec3 scale = ct.lossyScale();
        // An unchanged shape is kept; only the pose, stamp and layer below are refreshed each
        // time.
        if (m->shapeDirty || !m->shape || !SameScale(scale, m->builtScale)) {
            m->shape = BuildShape(*m->collider, scale, m->volume);
            m->builtScale = scale;
        }
        RelativePose(bt, *m->collider, m->relPos, m->relRot);
        m->stamp = ChainStamp(ct, &bt);
        m->parentSeen = ct.parent();
        m->layer = m->collider->Object().Layer();
        m->shapeDirty = false;
    }
}

// Picks the body's shape and sets comLocal to match. The returned pointer is not owned by the
// caller: the record holds the empty shape and the compound, and a lone member holds its own
// shape.
btCollisionShape* PhysicsSystem::World::BuildBodyShape(BodyRecord& rec) {
    rec.compound.reset();
    rec.comLocal = Vec3(0);
    if (rec.members.empty()) return rec.empty.get();
    // A lone unrotated part needs no compound, since moving the body's centre onto it removes the
    // offset. A rotated one does, because the body's frame must keep the object's rotation.
    if (rec.members.size() == 1 && IsIdentity(rec.members[0]->relRot)) {
        rec.comLocal = rec.members[0]->relPos;
        rec.members[0]->childIndex = 0;
        return rec.members[0]->shape.get();
    }
    float total = 0;
    Vec3 weighted(0);
    for (ColliderRecord* m : rec.members) {
        total += m->volume;
        // Volume serves as weight, as if all parts had one density: volume 1 at x = 0 and volume 3
        // at x = 4 put the centre at 12 / 4 = 3.
        weighted += m->relPos * m->volume;
    }
    if (total > 0) {
        rec.comLocal = weighted / total;
    } else {
        // With no volume to weigh by, the plain average of the parts' positions is used.
        for (ColliderRecord* m : rec.members) rec.comLocal += m->relPos;
        rec.comLocal /= static_cast<float>(rec.members.size());
    }
    rec.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(rec.members.size()));
    int i = 0;
    for (ColliderRecord* m : rec.members) {
        // Children are placed relative to the centre of mass, because Bullet turns the body about
        // its origin.
        rec.compound->addChildShape(ToBt(m->relPos - rec.comLocal, m->relRot), m->shape.get());
        // Child i must stay members[i]: a ray hit reports the child's index, which is then looked
        // up in members.
        m->childIndex = i++;
    }
    return rec.compound.get();
}

void PhysicsSystem::World::SetSweep(BodyRecord& rec, btCollisionShape* shape) {
    // Continuous collision: a body that moves more than half its thinnest size in one step is
    // swept with a sphere inside it, so it stops at walls and cars instead of passing through.
    if (shape == rec.empty.get()) {
        // A threshold of 0 turns the sweep off in Bullet.
        rec.rb->setCcdMotionThreshold(0);
        return;
    }
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    // Half extents of (0.9, 0.6, 2) give 0.6 here, so the sweep starts above 0.3 of motion per
    // step, with a sphere of radius 0.48.
    float thinnest = std::max(std::min({half.x(), half.y(), half.z()}), MIN_EXTENT);
    rec.rb->setCcdMotionThreshold(thinnest * 0.5f);
    rec.rb->setCcdSweptSphereRadius(thinnest * 0.8f);
}

void PhysicsSystem::World::RebuildStatic(ColliderRecord& rec) {
    const Transform& ct = rec.collider->GetTransform();
    if (rec.object && rec.inWorld) dynamics->removeCollisionObject(rec.object.get());
    rec.inWorld = false;
    Vec3 scale = ct.lossyScale();
    // Held locally until the object points to it; the old shape is freed only by the move into
    // rec.shape below.
    auto shape = BuildShape(*rec.collider, scale, rec.volume);
    if (!rec.object) rec.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *rec.object;
    o.setCollisionShape(shape.get());
    rec.shape = std::move(shape);
    rec.builtScale = scale;
    // Stored as the base type, because a void pointer must be read back as the type it was stored
    // from, and bodies and colliders share this slot.
    o.setUserPointer(static_cast<WorldEntry*>(&rec));
    int flags = 0;
    if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A trigger carried by a body is kinematic, as it moves with its owner, and is kept from
    // sleeping below; one without an owner is static.
    flags |= rec.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    o.setCollisionFlags(flags);
    o.forceActivationState(rec.owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    o.setFriction(rec.collider->friction);
    o.setRestitution(rec.collider->bounciness);
    rec.layer = rec.collider->Object().Layer();
    rec.parentSeen = ct.parent();
    if (rec.owner) {
        const Transform& bt = rec.owner->rigidBody->GetTransform();
        RelativePose(bt, *rec.collider, rec.relPos, rec.relRot);
        rec.stamp = ChainStamp(ct, &bt);
    } else {
        rec.stamp = ChainStamp(ct, nullptr);
    }
    // Runs while inWorld is false, so it skips the box update; adding the object computes the box.
    // The relative pose must be set before this.
    PlaceOwnObject(rec);
    dynamics->addCollisionObject(&o, FilterGroup(rec.layer), FilterMask(rec.layer));
    rec.inWorld = true;
    rec.shapeDirty = false;
}

void PhysicsSystem::World::PlaceOwnObject(ColliderRecord& rec) {
    // Ray grids built for an older version are rebuilt on their next use, so each placement of an
    // ownerless collider must count.
    if (!rec.owner) ++staticsVersion;
    btTransform tr;
    if (rec.owner) {
        // Follows the owner's pose in Bullet rather than its Transform.
        Pose p = BodyObjectPose(*rec.owner);
        tr = ToBt(p.position + p.rotation * rec.relPos, p.rotation * rec.relRot);
    } else {
        const Transform& ct = rec.collider->GetTransform();
        tr = ToBt(ct.TransformPoint(rec.collider->center), ct.rotation());
    }
    rec.object->setWorldTransform(tr);
    rec.object->setInterpolationWorldTransform(tr);
    if (rec.inWorld) dynamics->updateSingleAabb(rec.object.get());
}

void PhysicsSystem::World::Readd(BodyRecord& rec) {
    // A body outside the world needs nothing here: RebuildBody reads the layer when it adds it.
    if (!rec.inWorld) return;
    dynamics->removeRigidBody(rec.rb.get());
    rec.layer = rec.rigidBody->Object().Layer();
    dynamics->addRigidBody(rec.rb.get(), FilterGroup(rec.layer), FilterMask(rec.layer));
}

void PhysicsSystem::World::Readd(ColliderRecord& rec) {
    if (!rec.inWorld) return;
    // The ray grids choose colliders by layer, so a layer change makes them stale even though
    // nothing moved.
    ++staticsVersion;
    dynamics->removeCollisionObject(rec.object.get());
    rec.layer = rec.collider->Object().Layer();
    dynamics->addCollisionObject(rec.object.get(), FilterGroup(rec.layer), FilterMask(rec.layer));
}

// ---------------------------------------------------------------------------------------------
// Body settings

void PhysicsSystem::World::ApplyMass(BodyRecord& rec) {
    RigidBody& body = *rec.rigidBody;
    if (body.isKinematic()) {
        // Mass 0 is how Bullet marks a body that forces cannot move.
        rec.rb->setMassProps(0, btVector3(0, 0, 0));
    } else {
        // The floor keeps a dynamic body from reaching mass 0, which Bullet would treat as
        // immovable.
        float m = std::max(body.massValue, RigidBody::MIN_MASS);
        // A cube of side 1 has inertia m * (1 + 1) / 12 = m / 6 about each axis, so a mass of 6
        // gives 1.
        btVector3 inertia(m / 6, m / 6, m / 6);  // a unit cube, for a body without colliders
        btCollisionShape* shape = rec.rb->getCollisionShape();
        if (shape && shape != rec.empty.get()) shape->calculateLocalInertia(m, inertia);
        rec.rb->setMassProps(m, inertia);
    }
    rec.rb->updateInertiaTensor();
}

void PhysicsSystem::World::ApplyFlags(BodyRecord& rec) {
    RigidBody& body = *rec.rigidBody;
    // Starts from the current flags so that only the kinematic bit changes.
    int flags = rec.rb->getCollisionFlags();
    if (body.isKinematic())
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    rec.rb->setCollisionFlags(flags);
    if (body.useGravity()) {
        rec.rb->setFlags(rec.rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rec.rb->setGravity(ToBt(gravity));
    } else {
        // The flag stops Bullet from giving the body the world's gravity when it is added again,
        // as RebuildBody and Readd do; the zero clears what it already had.
        rec.rb->setFlags(rec.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rec.rb->setGravity(btVector3(0, 0, 0));
    }
    // Drag d removes the fraction 1 - e^(-d) of the velocity per second.
    rec.rb->setDamping(1 - std::exp(-std::max(body.drag(), 0.0f)),
                       1 - std::exp(-std::max(body.angularDrag(), 0.0f)));
}

void PhysicsSystem::World::HoldFrozenAxes(BodyRecord& rec) {
    // The solver and the rotated inertia leak a little motion into frozen axes; take it out so
    // a frozen car never drifts from its height or tilts.
    rec.rb->setLinearVelocity(rec.rb->getLinearVelocity() * rec.rb->getLinearFactor());
    // The factors from ApplyConstraints are 0 or 1 per axis, so a product either clears a
    // component or leaves it unchanged.
    rec.rb->setAngularVelocity(rec.rb->getAngularVelocity() * rec.rb->getAngularFactor());
}

// Freezing only Y gives the linear factor (1, 0, 1): the solver then applies no impulse along Y,
// and HoldFrozenAxes uses the same factors to clear the velocity.
void PhysicsSystem::World::ApplyConstraints(BodyRecord& rec) {
    RigidBody& b = *rec.rigidBody;
    rec.rb->setLinearFactor(
        btVector3(b.freezePositionX ? 0 : 1, b.freezePositionY ? 0 : 1, b.freezePositionZ ? 0 : 1));
    rec.rb->setAngularFactor(
        btVector3(b.freezeRotationX ? 0 : 1, b.freezeRotationY ? 0 : 1, b.freezeRotationZ ? 0 : 1));
}

}  // namespace eng
