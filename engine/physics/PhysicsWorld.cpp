// The world's records: bodies and colliders entering and leaving, their shapes, and the poses
// carried between transforms and Bullet around each step.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

constexpr float MIN_EXTENT = 0.001f;
constexpr int POOLED_PAIRS = 512;

// Which pairs the broadphase lets through: layers that collide, never two parts of one body,
// never two static things, and solid pairs only when one side is a dynamic body.
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const WorldEntry* a = EntryOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const WorldEntry* b = EntryOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        if (a->owner && a->owner == b->owner) return false;
        if (!a->owner && !b->owner) return false;
        if (!Layers::Collides(a->layer, b->layer)) return false;
        if (a->trigger || b->trigger) return true;
        bool dynA = a->owner && !a->owner->rigidBody->isKinematic();
        bool dynB = b->owner && !b->owner->rigidBody->isKinematic();
        return dynA || dynB;
    }
};

// Bullet's world empties its list of predictive contacts at the start of every step with clear(),
// which frees the list, so any step with a fast body in it took the list from the heap again.
// Emptied by size it keeps its memory; the manifolds go back to the pool as before.
class KeptListsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar dt) override {
        for (int i = 0; i < m_predictiveManifolds.size(); ++i)
            m_dispatcher1->releaseManifold(m_predictiveManifolds[i]);
        m_predictiveManifolds.resize(0);
        if (m_nonStaticRigidBodies.size() > 0)
            createPredictiveContactsInternal(&m_nonStaticRigidBodies[0], m_nonStaticRigidBodies.size(), dt);
    }
};

// Bullet's solver keeps its working lists at the size of the largest island it has solved, and
// islands are solved one by one: a pile-up larger than any before it took the lists from the heap
// in the middle of a match. They start with room for a crowded arena's largest pile-up.
class ReservedSolver : public btSequentialImpulseConstraintSolver {
public:
    ReservedSolver() {
        constexpr int BODIES = 64, CONTACTS = 512;
        m_tmpSolverBodyPool.reserve(BODIES);
        m_tmpSolverContactConstraintPool.reserve(CONTACTS);
        m_tmpSolverContactFrictionConstraintPool.reserve(2 * CONTACTS);
        m_orderTmpConstraintPool.reserve(CONTACTS);
        m_orderFrictionConstraintPool.reserve(2 * CONTACTS);
    }
};

// The dispatcher's list of the manifolds in use, likewise, starts with room for every pooled pair.
class ReservedDispatcher : public btCollisionDispatcher {
public:
    explicit ReservedDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        m_manifoldsPtr.reserve(POOLED_PAIRS);
    }
};

// Bullet's broadphase takes the stack of its tree walk from the heap at the first walk (a swept
// fast body's, in a match). One walk when the world first steps takes it at the start instead.
struct NoVisit : btBroadphaseRayCallback {
    NoVisit() {  // straight up, one metre
        m_rayDirectionInverse = btVector3(BT_LARGE_FLOAT, 1, BT_LARGE_FLOAT);
        m_signs[0] = m_signs[1] = m_signs[2] = 0;
        m_lambda_max = 1;
    }
    bool process(const btBroadphaseProxy*) override { return false; }
};

int FilterGroup(int layer) {
    return static_cast<int>(1u << layer);
}
int FilterMask(int layer) {
    return static_cast<int>(Layers::CollisionMask(layer));
}

Vec3 AbsScale(const Vec3& s) {
    return Vec3(std::max(std::fabs(s.x), MIN_EXTENT), std::max(std::fabs(s.y), MIN_EXTENT),
                std::max(std::fabs(s.z), MIN_EXTENT));
}

int Axis(int direction) {
    return std::clamp(direction, 0, 2);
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
            float across = axis == 0   ? std::max(s.y, s.z)
                           : axis == 1 ? std::max(s.x, s.z)
                                       : std::max(s.x, s.y);
            float r = std::max(std::fabs(cap.radius) * across, MIN_EXTENT);
            float h = std::fabs(cap.height) * s[axis];
            float straight = std::max(h - 2 * r, 0.0f);
            volume = PI * r * r * straight + 4.0f / 3.0f * PI * r * r * r;
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
            return std::make_unique<btCapsuleShape>(r, straight);
        }
        case Collider::Shape::Cylinder: {
            const auto& cyl = static_cast<const CylinderCollider&>(c);
            int axis = Axis(cyl.direction);
            float across = axis == 0   ? std::max(s.y, s.z)
                           : axis == 1 ? std::max(s.x, s.z)
                                       : std::max(s.x, s.y);
            float r = std::max(std::fabs(cyl.radius) * across, MIN_EXTENT);
            float halfH = std::max(std::fabs(cyl.height) * s[axis] * 0.5f, MIN_EXTENT);
            volume = PI * r * r * 2 * halfH;
            if (axis == 0) return std::make_unique<btCylinderShapeX>(btVector3(halfH, r, r));
            if (axis == 2) return std::make_unique<btCylinderShapeZ>(btVector3(r, r, halfH));
            return std::make_unique<btCylinderShape>(btVector3(r, halfH, r));
        }
    }
    volume = 0;
    return std::make_unique<btSphereShape>(MIN_EXTENT);
}

bool SameScale(const Vec3& a, const Vec3& b) {
    return glm::all(glm::lessThan(glm::abs(a - b), Vec3(1e-6f)));
}

}  // namespace

void SetWorldPoseSilently(Transform& t, const Vec3& pos, const Quat& rot) {
    if (Transform* p = t.parent())
        t.SetLocalPoseSilently(p->InverseTransformPoint(pos),
                               glm::normalize(glm::inverse(p->rotation()) * rot));
    else
        t.SetLocalPoseSilently(pos, glm::normalize(rot));
}

WorldEntry* EntryOf(const btCollisionObject* o) {
    return o ? static_cast<WorldEntry*>(o->getUserPointer()) : nullptr;
}

uint64_t ChainStamp(const Transform& t, const Transform* stop) {
    uint64_t s = 0;
    for (const Transform* p = &t; p && p != stop; p = p->parent()) s += p->WriteCount();
    return s;
}

// ---------------------------------------------------------------------------------------------
// World set-up

PhysicsSystem::World::World(const Vec3& g) : gravity(g) {
    KeepBulletMemory();
    // Bullet's default pools hold 4096 manifolds and algorithms (megabytes, touched page by page
    // at every scene load); a match keeps about a hundred pairs. Past the pool, and for its
    // shapes, broadphase nodes and working lists in any case, Bullet asks btAlignedAlloc, which
    // hands out the blocks it was given back (KeepBulletMemory).
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = POOLED_PAIRS;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = POOLED_PAIRS;
    pools.m_customCollisionAlgorithmMaxElementSize = std::max(BoxOnDiscSize(), SphereOnBoxSize());
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<ReservedDispatcher>(config.get());
    createFuncs = UseBoxOnDisc(*config, *dispatcher);
    for (auto& made : UseSphereOnBox(*dispatcher)) createFuncs.push_back(std::move(made));
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<ReservedSolver>();
    dynamics =
        std::make_unique<KeptListsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    filter = std::make_unique<LayerFilter>();
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    dynamics->setGravity(ToBt(g));
    // Static colliders keep their bounding boxes between steps: they sleep, and only awake
    // objects are refreshed each step. A static collider moved from the scene is refreshed
    // where it is placed (PlaceOwnObject), so it settles among the broadphase's fixed boxes
    // instead of being tested as a moving one every step.
    dynamics->setForceUpdateAllAabbs(false);
    // Each island of touching bodies is solved on its own. Bullet would merge islands into
    // batches of 128 pairs, and a batch iterates until all of it has settled, so one pile-up kept
    // every car of the arena in the solver for all its iterations: the cost grew with the cars
    // times the pile-ups. Islands share no moving body, so each comes out the same either way.
    dynamics->getSolverInfo().m_minimumSolverBatchSize = 1;
    layersVersion = Layers::Version();
    // Room for a crowded arena's pairs from the start: a pile-up in a running match does not
    // grow these lists (they never shrink).
    events.reserve(1024);
    contacts.reserve(256);
    touches.reserve(512);
    for (RayGrid& g : rayGrids) {
        g.statics.reserve(512);
        g.seen.reserve(512);
        g.cellStart.reserve(MAX_RAY_CELLS * MAX_RAY_CELLS + 1);
        g.items.reserve(8192);
    }
    touching.reserve(512);
    touchingScratch.reserve(512);
}

PhysicsSystem::World::~World() {
    for (auto& b : bodies) {
        if (b->inWorld) dynamics->removeRigidBody(b->rb.get());
        b->rigidBody->record = nullptr;
        b->rigidBody->system = nullptr;
    }
    for (auto& c : colliders) {
        if (c->inWorld) dynamics->removeCollisionObject(c->object.get());
        c->collider->record = nullptr;
        c->collider->system = nullptr;
    }
    bodies.clear();
    colliders.clear();
}

// ---------------------------------------------------------------------------------------------
// Membership

BodyRecord* PhysicsSystem::World::AddBody(RigidBody& body) {
    auto owned = std::make_unique<BodyRecord>();
    BodyRecord& r = *owned;
    r.seq = nextSeq++;
    r.isBody = true;
    r.owner = &r;
    r.rigidBody = &body;
    r.layer = body.Object().Layer();
    r.empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, r.empty.get());
    r.rb = std::make_unique<btRigidBody>(info);
    r.rb->setUserPointer(static_cast<WorldEntry*>(&r));
    r.rb->forceActivationState(DISABLE_DEACTIVATION);
    Transform& t = body.GetTransform();
    r.stamp = ChainStamp(t, nullptr);
    r.parentSeen = t.parent();
    r.current = r.previous = {t.position(), t.rotation()};
    ApplyFlags(r);
    ApplyConstraints(r);
    ApplyMass(r);
    PlaceBody(r, r.current.position, r.current.rotation);
    if (!body.isKinematic()) {
        r.rb->setLinearVelocity(ToBt(body.pendingVelocity) * r.rb->getLinearFactor());
        r.rb->setAngularVelocity(ToBt(body.pendingAngularVelocity) * r.rb->getAngularFactor());
    }
    dynamics->addRigidBody(r.rb.get(), FilterGroup(r.layer), FilterMask(r.layer));
    r.inWorld = true;
    r.shapeDirty = true;
    membershipDirty = true;
    bodies.push_back(std::move(owned));
    return &r;
}

void PhysicsSystem::World::RemoveBody(BodyRecord* rec) {
    if (!rec) return;
    if (rec->inWorld) dynamics->removeRigidBody(rec->rb.get());
    rec->inWorld = false;
    for (ColliderRecord* m : rec->members) {
        m->owner = nullptr;
        m->childIndex = -1;
        m->attached = false;
    }
    for (ColliderRecord* tr : rec->triggers) {
        if (tr->inWorld) dynamics->removeCollisionObject(tr->object.get());
        tr->inWorld = false;
        tr->owner = nullptr;
        tr->attached = false;
    }
    rec->rigidBody->pendingVelocity = Vec3(0);
    rec->rigidBody->pendingAngularVelocity = Vec3(0);
    membershipDirty = true;
    std::erase_if(bodies, [rec](const std::unique_ptr<BodyRecord>& b) { return b.get() == rec; });
}

ColliderRecord* PhysicsSystem::World::AddCollider(Collider& c) {
    auto owned = std::make_unique<ColliderRecord>();
    ColliderRecord& r = *owned;
    r.seq = nextSeq++;
    r.collider = &c;
    r.layer = c.Object().Layer();
    r.trigger = c.isTrigger;
    colliders.push_back(std::move(owned));
    membershipDirty = true;
    return &r;
}

void PhysicsSystem::World::DetachCollider(ColliderRecord& rec) {
    ++staticsVersion;
    if (rec.object && rec.inWorld) dynamics->removeCollisionObject(rec.object.get());
    rec.inWorld = false;
    if (BodyRecord* b = rec.owner) {
        if (std::erase(b->members, &rec) > 0) ReleaseBodyShape(*b);
        std::erase(b->triggers, &rec);
    }
    rec.owner = nullptr;
    rec.childIndex = -1;
    rec.attached = false;
}

void PhysicsSystem::World::ReleaseBodyShape(BodyRecord& rec) {
    // The body's shape may be the leaving collider's own; the body waits outside the world,
    // with no shape, until the next refresh rebuilds it.
    if (rec.inWorld) dynamics->removeRigidBody(rec.rb.get());
    rec.inWorld = false;
    rec.rb->setCollisionShape(rec.empty.get());
    rec.compound.reset();
    rec.shapeDirty = true;
    membershipDirty = true;
}

void PhysicsSystem::World::RemoveCollider(ColliderRecord* rec) {
    if (!rec) return;
    DetachCollider(*rec);
    membershipDirty = true;
    std::erase_if(colliders, [rec](const std::unique_ptr<ColliderRecord>& c) { return c.get() == rec; });
}

BodyRecord* PhysicsSystem::World::OwnerOf(const Collider& c) const {
    // Bodies are few; comparing transforms beats looking through every ancestor's components.
    for (const Transform* t = &c.Object().GetTransform(); t; t = t->parent())
        for (const auto& b : bodies)
            if (&b->rigidBody->GetTransform() == t) return b.get();
    return nullptr;
}

ColliderRecord* PhysicsSystem::World::MemberAt(BodyRecord& rec, int index) const {
    if (rec.members.empty()) return nullptr;
    if (!rec.compound) return rec.members.front();
    if (index < 0 || index >= static_cast<int>(rec.members.size())) return rec.members.front();
    return rec.members[static_cast<size_t>(index)];
}

void PhysicsSystem::World::Refresh() {
    if (!membershipDirty) return;
    membershipDirty = false;
    for (auto& owned : colliders) {
        ColliderRecord& r = *owned;
        BodyRecord* owner = OwnerOf(*r.collider);
        bool trigger = r.collider->isTrigger;
        if (r.attached && owner == r.owner && trigger == r.trigger) continue;
        DetachCollider(r);
        r.owner = owner;
        r.trigger = trigger;
        r.attached = true;
        r.shapeDirty = true;
        r.parentSeen = r.collider->GetTransform().parent();
        if (owner && !trigger) {
            owner->members.push_back(&r);
            owner->shapeDirty = true;
        } else if (owner) {
            owner->triggers.push_back(&r);
        }
    }
    for (auto& b : bodies)
        if (b->shapeDirty) RebuildBody(*b);
    for (auto& c : colliders)
        if (c->shapeDirty && (c->trigger || !c->owner)) RebuildStatic(*c);
}

// ---------------------------------------------------------------------------------------------
// Shapes

namespace {
void RelativePose(const Transform& bodyT, const Collider& c, Vec3& relPos, Quat& relRot) {
    const Transform& ct = c.GetTransform();
    Quat inv = glm::inverse(bodyT.rotation());
    relPos = inv * (ct.TransformPoint(c.center) - bodyT.position());
    relRot = glm::normalize(inv * ct.rotation());
}
bool IsIdentity(const Quat& q) {
    return std::fabs(std::fabs(q.w) - 1.0f) < 1e-6f;
}
}  // namespace

void PhysicsSystem::World::RebuildBody(BodyRecord& rec) {
    RigidBody& body = *rec.rigidBody;
    Transform& bt = body.GetTransform();
    if (rec.inWorld) dynamics->removeRigidBody(rec.rb.get());
    rec.inWorld = false;

    std::sort(rec.members.begin(), rec.members.end(),
              [](const ColliderRecord* a, const ColliderRecord* b) { return a->seq < b->seq; });
    for (ColliderRecord* m : rec.members) {
        const Transform& ct = m->collider->GetTransform();
        Vec3 scale = ct.lossyScale();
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

    btCollisionShape* shape = rec.empty.get();
    rec.compound.reset();
    rec.comLocal = Vec3(0);
    if (rec.members.size() == 1 && IsIdentity(rec.members[0]->relRot)) {
        shape = rec.members[0]->shape.get();
        rec.comLocal = rec.members[0]->relPos;
        rec.members[0]->childIndex = 0;
    } else if (!rec.members.empty()) {
        float total = 0;
        Vec3 weighted(0);
        for (ColliderRecord* m : rec.members) {
            total += m->volume;
            weighted += m->relPos * m->volume;
        }
        if (total > 0) {
            rec.comLocal = weighted / total;
        } else {
            for (ColliderRecord* m : rec.members) rec.comLocal += m->relPos;
            rec.comLocal /= static_cast<float>(rec.members.size());
        }
        rec.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(rec.members.size()));
        int i = 0;
        for (ColliderRecord* m : rec.members) {
            rec.compound->addChildShape(ToBt(m->relPos - rec.comLocal, m->relRot), m->shape.get());
            m->childIndex = i++;
        }
        shape = rec.compound.get();
    }
    rec.rb->setCollisionShape(shape);
    if (!rec.members.empty()) {
        const Collider& first = *rec.members.front()->collider;
        rec.rb->setFriction(first.friction);
        rec.rb->setRestitution(first.bounciness);
    }
    ApplyMass(rec);

    // Continuous collision: a body that moves more than half its thinnest size in one step is
    // swept with a sphere inside it, so it stops at walls and cars instead of passing through.
    if (shape != rec.empty.get()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        float thinnest = std::max(std::min({half.x(), half.y(), half.z()}), MIN_EXTENT);
        rec.rb->setCcdMotionThreshold(thinnest * 0.5f);
        rec.rb->setCcdSweptSphereRadius(thinnest * 0.8f);
    } else {
        rec.rb->setCcdMotionThreshold(0);
    }

    rec.stamp = ChainStamp(bt, nullptr);
    rec.parentSeen = bt.parent();
    PlaceBody(rec, bt.position(), bt.rotation());
    rec.layer = body.Object().Layer();
    dynamics->addRigidBody(rec.rb.get(), FilterGroup(rec.layer), FilterMask(rec.layer));
    rec.inWorld = true;
    rec.shapeDirty = false;
    for (ColliderRecord* tr : rec.triggers) tr->shapeDirty = true;
}

void PhysicsSystem::World::RebuildStatic(ColliderRecord& rec) {
    const Transform& ct = rec.collider->GetTransform();
    if (rec.object && rec.inWorld) dynamics->removeCollisionObject(rec.object.get());
    rec.inWorld = false;
    Vec3 scale = ct.lossyScale();
    auto shape = BuildShape(*rec.collider, scale, rec.volume);
    if (!rec.object) rec.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *rec.object;
    o.setCollisionShape(shape.get());
    rec.shape = std::move(shape);
    rec.builtScale = scale;
    o.setUserPointer(static_cast<WorldEntry*>(&rec));
    int flags = 0;
    if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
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
    PlaceOwnObject(rec);
    dynamics->addCollisionObject(&o, FilterGroup(rec.layer), FilterMask(rec.layer));
    rec.inWorld = true;
    rec.shapeDirty = false;
}

void PhysicsSystem::World::PlaceOwnObject(ColliderRecord& rec) {
    if (!rec.owner) ++staticsVersion;
    btTransform tr;
    if (rec.owner) {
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
    if (!rec.inWorld) return;
    dynamics->removeRigidBody(rec.rb.get());
    rec.layer = rec.rigidBody->Object().Layer();
    dynamics->addRigidBody(rec.rb.get(), FilterGroup(rec.layer), FilterMask(rec.layer));
}

void PhysicsSystem::World::Readd(ColliderRecord& rec) {
    if (!rec.inWorld) return;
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
        rec.rb->setMassProps(0, btVector3(0, 0, 0));
    } else {
        float m = std::max(body.massValue, RigidBody::MIN_MASS);
        btVector3 inertia(m / 6, m / 6, m / 6);  // a unit cube, for a body without colliders
        btCollisionShape* shape = rec.rb->getCollisionShape();
        if (shape && shape != rec.empty.get()) shape->calculateLocalInertia(m, inertia);
        rec.rb->setMassProps(m, inertia);
    }
    rec.rb->updateInertiaTensor();
}

void PhysicsSystem::World::ApplyFlags(BodyRecord& rec) {
    RigidBody& body = *rec.rigidBody;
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
    rec.rb->setAngularVelocity(rec.rb->getAngularVelocity() * rec.rb->getAngularFactor());
}

void PhysicsSystem::World::ApplyConstraints(BodyRecord& rec) {
    RigidBody& b = *rec.rigidBody;
    rec.rb->setLinearFactor(
        btVector3(b.freezePositionX ? 0 : 1, b.freezePositionY ? 0 : 1, b.freezePositionZ ? 0 : 1));
    rec.rb->setAngularFactor(
        btVector3(b.freezeRotationX ? 0 : 1, b.freezeRotationY ? 0 : 1, b.freezeRotationZ ? 0 : 1));
}

// ---------------------------------------------------------------------------------------------
// Poses

Pose PhysicsSystem::World::BodyObjectPose(const BodyRecord& rec) const {
    const btTransform& tr = rec.rb->getWorldTransform();
    Quat rot = glm::normalize(FromBt(tr.getRotation()));
    return {FromBt(tr.getOrigin()) - rot * rec.comLocal, rot};
}

void PhysicsSystem::World::PlaceBody(BodyRecord& rec, const Vec3& pos, const Quat& rot) {
    btTransform tr = ToBt(pos + rot * rec.comLocal, rot);
    rec.rb->setWorldTransform(tr);
    rec.rb->setInterpolationWorldTransform(tr);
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
    for (ColliderRecord* tr : rec.triggers)
        if (!SameScale(tr->collider->GetTransform().lossyScale(), tr->builtScale)) tr->shapeDirty = true;
    Pose p{t.position(), t.rotation()};
    if (rec.shapeDirty)
        RebuildBody(rec);
    else
        PlaceBody(rec, p.position, p.rotation);
    rec.current = rec.previous = p;
    return true;
}

void PhysicsSystem::World::SyncIn() {
    Refresh();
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
            uint64_t s = ChainStamp(ct, &bt);
            if (s == m->stamp && ct.parent() == m->parentSeen) continue;
            m->stamp = s;
            if (ct.parent() != m->parentSeen) {
                membershipDirty = true;
                continue;
            }
            if (!SameScale(ct.lossyScale(), m->builtScale) || !rec.compound) {
                rec.shapeDirty = true;
                continue;
            }
            // A part that moves inside its body (a turning chassis) keeps the pair's contacts.
            RelativePose(bt, *m->collider, m->relPos, m->relRot);
            rec.compound->updateChildTransform(m->childIndex, ToBt(m->relPos - rec.comLocal, m->relRot),
                                               true);
        }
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
        if (moved || rec.owner) PlaceOwnObject(rec);
    }
    if (membershipDirty) Refresh();
}

void PhysicsSystem::World::WriteBack() {
    for (auto& owned : bodies) {
        BodyRecord& rec = *owned;
        rec.previous = rec.current;
        if (rec.rigidBody->isKinematic()) continue;
        if (rec.rigidBody->constraints() != RigidBody::FREEZE_NONE) HoldFrozenAxes(rec);
        Pose p = BodyObjectPose(rec);
        SetWorldPoseSilently(rec.rigidBody->GetTransform(), p.position, p.rotation);
        rec.current = p;
    }
}

void PhysicsSystem::World::StepOnce(float dt) {
    SyncIn();
    if (!walkedOnce) {
        walkedOnce = true;
        NoVisit none;
        broadphase->rayTest(btVector3(0, 0, 0), btVector3(0, 1, 0), none);
    }
    dynamics->stepSimulation(dt, 0);
    WriteBack();
    CollectTouches();
    BuildEvents();
    Dispatch();
}

}  // namespace eng
