// The world and its records: Bullet's world set up for a match, bodies and colliders entering and
// leaving, and the step. What a record becomes in Bullet is in PhysicsShapes.cpp, the poses
// carried between transforms and Bullet in PhysicsPoses.cpp.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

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

}  // namespace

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
    bodies.reserve(256);
    colliders.reserve(2048);
    spareColliders.reserve(2048);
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
    // Room for the parts a car takes on in a match (a shield switched on) without growing.
    r.members.reserve(32);
    r.triggers.reserve(8);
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
    std::unique_ptr<ColliderRecord> owned;
    if (spareColliders.empty()) {
        owned = std::make_unique<ColliderRecord>();
    } else {
        owned = std::move(spareColliders.back());
        spareColliders.pop_back();
    }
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
    const auto at = std::find_if(colliders.begin(), colliders.end(),
                                 [rec](const std::unique_ptr<ColliderRecord>& c) { return c.get() == rec; });
    if (at == colliders.end()) return;
    // Emptied now and in the order a deleted record gave them up: its object, then its shape
    // go back to Bullet's memory as before.
    rec->object.reset();
    rec->shape.reset();
    *rec = ColliderRecord{};
    spareColliders.push_back(std::move(*at));
    colliders.erase(at);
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
