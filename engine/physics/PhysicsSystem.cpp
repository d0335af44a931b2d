#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {
constexpr float MAX_RAY_LENGTH = 100000.0f;
}  // namespace

// ---------------------------------------------------------------------------------------------
// The system

PhysicsSystem::PhysicsSystem() {
    world = std::make_unique<World>(gravity);
}
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(Engine& engine) {
    return engine.GetOrAddSystem<PhysicsSystem>();
}

void PhysicsSystem::OnPhysicsStep(Engine&, float dt) {
    Step(dt);
}

void PhysicsSystem::Step(float dt) {
    ++steps;
    world->StepOnce(dt);
}

void PhysicsSystem::OnSceneCleared(Engine&) {
    // A fresh world: no cached pairs or solver state carry over, so a scene plays the same
    // every time it is loaded.
    world = std::make_unique<World>(gravity);
}

void PhysicsSystem::SetGravity(const Vec3& g) {
    gravity = g;
    world->gravity = g;
    world->dynamics->setGravity(ToBt(g));
    for (auto& b : world->bodies) world->ApplyFlags(*b);
}

int PhysicsSystem::BodyCount() const {
    return static_cast<int>(world->bodies.size());
}
int PhysicsSystem::ColliderCount() const {
    return static_cast<int>(world->colliders.size());
}
int PhysicsSystem::ManifoldCount() const {
    return world->dispatcher->getNumManifolds();
}

// ---------------------------------------------------------------------------------------------
// Ray casts

namespace {
struct MaskedRay : btCollisionWorld::ClosestRayResultCallback {
    MaskedRay(const btVector3& from, const btVector3& to, uint32_t m)
        : ClosestRayResultCallback(from, to), mask(m) {}
    uint32_t mask;
    ColliderRecord* hitRecord = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const WorldEntry* e = EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!e || e->trigger) return false;
        if (e->isBody) return true;  // parts may sit on other layers; checked per hit
        return (mask >> e->layer) & 1u;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        WorldEntry* e = EntryOf(r.m_collisionObject);
        ColliderRecord* rec = nullptr;
        if (e && e->isBody) {
            auto* body = static_cast<BodyRecord*>(e);
            int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            if (!body->members.empty()) {
                if (!body->compound || index < 0 || index >= static_cast<int>(body->members.size()))
                    index = 0;
                rec = body->members[static_cast<size_t>(index)];
            }
        } else if (e) {
            rec = static_cast<ColliderRecord*>(e);
        }
        if (!rec || !((mask >> rec->collider->Object().Layer()) & 1u)) return m_closestHitFraction;
        hitRecord = rec;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Walks the broadphase along the ray. A box is met by the slab test in its own space, exact and
// a few dozen operations; Bullet meets it with its general convex cast, thousands of them, and
// the rivals cast two rays every step. Every other shape still goes to Bullet's own test. As
// there, a ray that starts inside a shape does not meet it.
struct RayWalk : btBroadphaseRayCallback {
    RayWalk(const btVector3& from, const btVector3& to, MaskedRay& result)
        : from(from), to(to), result(result) {
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
        fromT.setIdentity();
        fromT.setOrigin(from);
        toT.setIdentity();
        toT.setOrigin(to);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
            MeetBox(*object, static_cast<const btBoxShape&>(*shape));
        else
            btCollisionWorld::rayTestSingle(fromT, toT, object, shape, object->getWorldTransform(), result);
        return true;
    }
    void MeetBox(const btCollisionObject& object, const btBoxShape& box) {
        const btTransform& t = object.getWorldTransform();
        const btVector3 start = t.invXform(from);
        const btVector3 along = t.invXform(to) - start;
        const btVector3 half = box.getHalfExtentsWithMargin();
        btScalar enter = 0, leave = 1;
        int face = -1;
        btScalar side = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(along[i]) < SIMD_EPSILON) {
                if (start[i] < -half[i] || start[i] > half[i]) return;
                continue;
            }
            btScalar near = (-half[i] - start[i]) / along[i], far = (half[i] - start[i]) / along[i];
            btScalar s = -1;  // entering through the face on the negative side
            if (near > far) {
                std::swap(near, far);
                s = 1;
            }
            if (near > enter) {
                enter = near;
                face = i;
                side = s;
            }
            leave = std::min(leave, far);
            if (enter > leave) return;
        }
        if (face < 0 || enter >= result.m_closestHitFraction) return;  // starts inside, or farther
        btVector3 normal(0, 0, 0);
        normal[face] = side;
        btCollisionWorld::LocalRayResult hit(&object, nullptr, t.getBasis() * normal, enter);
        result.addSingleResult(hit, true);
    }
    // Meets the object when the ray crosses its bounding box in the broadphase, which holds the
    // shape with a margin to spare.
    void Visit(const btCollisionObject& object) {
        const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
        if (!proxy || result.m_closestHitFraction == 0) return;
        const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        btScalar enter = 0;
        if (btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, enter, 0, m_lambda_max)) process(proxy);
    }
    btVector3 from, to;
    btTransform fromT, toT;
    MaskedRay& result;
};

// Whether a body has a part on a layer of the mask; a ray meets no other part of it.
bool HasPartIn(const BodyRecord& body, uint32_t mask) {
    for (const ColliderRecord* m : body.members)
        if ((mask >> m->collider->Object().Layer()) & 1u) return true;
    return false;
}

constexpr float RAY_CELL = 4;  // metres, about a probe ray's length

using RayGrid = PhysicsSystem::World::RayGrid;

// The cells under a box, as a range [lo, hi] on each axis of the grid.
struct CellRange {
    int x0, z0, x1, z1;
};
CellRange CellsUnder(const RayGrid& g, const btVector3& lo, const btVector3& hi) {
    auto cell = [](float v, float origin, float size, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / size)), 0, count - 1);
    };
    return {cell(lo.x(), g.x0, g.cellX, g.nx), cell(lo.z(), g.z0, g.cellZ, g.nz),
            cell(hi.x(), g.x0, g.cellX, g.nx), cell(hi.z(), g.z0, g.cellZ, g.nz)};
}

size_t CellIndex(const RayGrid& g, int x, int z) {
    return static_cast<size_t>(z) * static_cast<size_t>(g.nx) + static_cast<size_t>(x);
}

void Build(RayGrid& g, const PhysicsSystem::World& w, uint32_t mask) {
    g.mask = mask;
    g.version = w.staticsVersion;
    g.statics.clear();
    btVector3 lo(BT_LARGE_FLOAT, 0, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, 0, -BT_LARGE_FLOAT);
    for (const auto& c : w.colliders) {
        if (!c->object || !c->inWorld || c->trigger || c->owner || !((mask >> c->layer) & 1u)) continue;
        const btBroadphaseProxy* proxy = c->object->getBroadphaseHandle();
        if (!proxy) continue;
        g.statics.push_back(c.get());
        lo.setMin(proxy->m_aabbMin);
        hi.setMax(proxy->m_aabbMax);
    }
    g.seen.assign(g.statics.size(), 0);
    g.ray = 0;
    if (g.statics.empty()) {
        g.nx = g.nz = 0;
        return;
    }
    g.x0 = lo.x();
    g.z0 = lo.z();
    g.nx = std::clamp(static_cast<int>(std::ceil((hi.x() - lo.x()) / RAY_CELL)), 1, MAX_RAY_CELLS);
    g.nz = std::clamp(static_cast<int>(std::ceil((hi.z() - lo.z()) / RAY_CELL)), 1, MAX_RAY_CELLS);
    g.cellX = std::max((hi.x() - lo.x()) / static_cast<float>(g.nx), 1e-3f);
    g.cellZ = std::max((hi.z() - lo.z()) / static_cast<float>(g.nz), 1e-3f);
    // Counted, then placed: each cell's entries lie together in one list.
    g.cellStart.assign(CellIndex(g, 0, g.nz) + 1, 0);
    auto cover = [&](auto&& each) {
        for (size_t i = 0; i < g.statics.size(); ++i) {
            const btBroadphaseProxy* proxy = g.statics[i]->object->getBroadphaseHandle();
            const CellRange r = CellsUnder(g, proxy->m_aabbMin, proxy->m_aabbMax);
            for (int z = r.z0; z <= r.z1; ++z)
                for (int x = r.x0; x <= r.x1; ++x) each(CellIndex(g, x, z), static_cast<uint32_t>(i));
        }
    };
    cover([&](size_t cell, uint32_t) { ++g.cellStart[cell + 1]; });
    for (size_t i = 1; i < g.cellStart.size(); ++i) g.cellStart[i] += g.cellStart[i - 1];
    g.items.resize(g.cellStart.back());
    std::vector<uint32_t>& next = g.seen;  // the fill position of each cell, borrowed for the build
    next.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    cover([&](size_t cell, uint32_t i) { g.items[next[cell]++] = i; });
    g.seen.assign(g.statics.size(), 0);
}

// Offers the walk every collider a ray on the mask's layers may meet: the static ones listed
// under the cells its box covers, and the bodies with a part on those layers.
void CastRay(PhysicsSystem::World& w, RayWalk& walk, uint32_t mask) {
    // Bullet's own walk goes down its tree of every collider's box, the arena's floor, ground and
    // triggers included, and the boxes of a ring of rim pieces span the arena: a short probe ray
    // passed about a hundred of the tree's nodes to meet one or two colliders.
    RayGrid* grid = nullptr;
    for (RayGrid& g : w.rayGrids)
        if (g.mask == mask && g.version != 0) grid = &g;
    if (!grid) {
        grid = &w.rayGrids[0];
        for (RayGrid& g : w.rayGrids)
            if (g.used < grid->used) grid = &g;
        grid->version = 0;
    }
    grid->used = ++w.rayQueries;
    if (grid->version != w.staticsVersion) Build(*grid, w, mask);
    RayGrid& g = *grid;
    if (g.nx > 0) {
        if (++g.ray == 0) {
            std::fill(g.seen.begin(), g.seen.end(), 0);
            g.ray = 1;
        }
        btVector3 lo = walk.from, hi = walk.from;
        lo.setMin(walk.to);
        hi.setMax(walk.to);
        const CellRange r = CellsUnder(g, lo, hi);
        for (int z = r.z0; z <= r.z1; ++z)
            for (int x = r.x0; x <= r.x1; ++x) {
                const size_t cell = CellIndex(g, x, z);
                for (uint32_t k = g.cellStart[cell]; k < g.cellStart[cell + 1]; ++k) {
                    const uint32_t i = g.items[k];
                    if (g.seen[i] == g.ray) continue;
                    g.seen[i] = g.ray;
                    walk.Visit(*g.statics[i]->object);
                }
            }
    }
    // Bodies move every step, so the broadphase keeps them in its tree of moving boxes (with the
    // sensors they carry and statics just moved), which stays small: walked with the ray, it
    // offers only the bodies near it, where a look at every body cost each ray as many steps as
    // there are cars.
    struct Bodies : btDbvt::ICollide {
        Bodies(RayWalk& walk, uint32_t mask) : walk(walk), mask(mask) {}
        void Process(const btDbvtNode* leaf) override {
            const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
            const WorldEntry* e = EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (e && e->isBody && HasPartIn(*static_cast<const BodyRecord*>(e), mask)) walk.process(proxy);
        }
        RayWalk& walk;
        uint32_t mask;
    } bodies(walk, mask);
    // The rivals' probes look for obstacles, which no body has a part of: then there is no walk.
    if (std::none_of(w.bodies.begin(), w.bodies.end(),
                     [mask](const auto& b) { return b->inWorld && HasPartIn(*b, mask); }))
        return;
    static btAlignedObjectArray<const btDbvtNode*> stack;  // kept: rays are cast on the main thread
    const btDbvt& moving = static_cast<btDbvtBroadphase&>(*w.broadphase).m_sets[0];
    moving.rayTestInternal(moving.m_root, walk.from, walk.to, walk.m_rayDirectionInverse, walk.m_signs,
                           walk.m_lambda_max, btVector3(0, 0, 0), btVector3(0, 0, 0), stack, bodies);
}

}  // namespace

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, float length, uint32_t mask,
                            RaycastHit* hit) {
    Vec3 d = Normalize(direction);
    if (!(length > 0) || d == Vec3(0) || mask == 0) return false;
    length = std::min(length, MAX_RAY_LENGTH);
    world->Refresh();
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + d * length);
    MaskedRay ray(from, to, mask);
    RayWalk walk(from, to, ray);
    CastRay(*world, walk, mask);
    if (!ray.hasHit() || !ray.hitRecord) return false;
    if (hit) {
        hit->point = FromBt(ray.m_hitPointWorld);
        hit->normal = Normalize(FromBt(ray.m_hitNormalWorld));
        hit->distance = ray.m_closestHitFraction * length;
        hit->collider = ray.hitRecord->collider;
        hit->rigidbody = ray.hitRecord->owner ? ray.hitRecord->owner->rigidBody : nullptr;
    }
    return true;
}

GameObject* RaycastHit::gameObject() const {
    Collider* c = collider.Get();
    return c ? &c->Object() : nullptr;
}

bool Raycast(const Vec3& origin, const Vec3& direction, float length, uint32_t mask, RaycastHit* hit) {
    return PhysicsSystem::Of(Engine::Current()).Raycast(origin, direction, length, mask, hit);
}

// ---------------------------------------------------------------------------------------------
// Presentation

namespace {

// The simulated body that carries the object (on it or on an ancestor) and whose pose is the
// stepped one, or nullptr: objects moved by game code since the step are drawn where they are.
const BodyRecord* Carrier(const PhysicsSystem::World& w, const Transform& object, const Transform*& bodyT) {
    if (w.bodies.empty()) return nullptr;
    for (const Transform* t = &object; t; t = t->parent()) {
        for (const auto& b : w.bodies) {
            if (&b->rigidBody->GetTransform() != t) continue;
            if (b->rigidBody->isKinematic() || ChainStamp(*t, nullptr) != b->stamp) return nullptr;
            bodyT = t;
            return b.get();
        }
    }
    return nullptr;
}

Pose Drawn(const BodyRecord& rec, float alpha) {
    return {Lerp(rec.previous.position, rec.current.position, alpha),
            Slerp(rec.previous.rotation, rec.current.rotation, alpha)};
}

}  // namespace

Pose PhysicsSystem::PresentationPose(const GameObject& object, float alpha) const {
    const Transform& ot = object.GetTransform();
    const Transform* bt = nullptr;
    const BodyRecord* rec = Carrier(*world, ot, bt);
    if (!rec) return {ot.position(), ot.rotation()};
    Pose drawn = Drawn(*rec, alpha);
    if (bt == &ot) return drawn;
    Quat inv = glm::inverse(rec->current.rotation);
    Vec3 relPos = inv * (ot.position() - rec->current.position);
    Quat relRot = inv * ot.rotation();
    return {drawn.position + drawn.rotation * relPos, glm::normalize(drawn.rotation * relRot)};
}

Mat4 PhysicsSystem::PresentationMatrix(const GameObject& object, float alpha) const {
    const Transform& ot = object.GetTransform();
    const Transform* bt = nullptr;
    const BodyRecord* rec = Carrier(*world, ot, bt);
    Mat4 m = ot.LocalToWorld();
    if (!rec) return m;
    // Drawn = (drawn body pose) x (stepped body pose)^-1 x (object's world matrix).
    Pose drawn = Drawn(*rec, alpha);
    Mat4 undo = glm::mat4_cast(glm::conjugate(rec->current.rotation)) *
                glm::translate(Mat4(1), -rec->current.position);
    return glm::translate(Mat4(1), drawn.position) * glm::mat4_cast(drawn.rotation) * undo * m;
}

}  // namespace eng
