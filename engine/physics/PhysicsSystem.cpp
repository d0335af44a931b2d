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
    btVector3 from, to;
    btTransform fromT, toT;
    MaskedRay& result;
};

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
    world->dynamics->getBroadphase()->rayTest(from, to, walk);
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
