#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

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

PhysicsSystem::PhysicsSystem() { world = std::make_unique<World>(gravity); }
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(Engine& engine) { return engine.GetOrAddSystem<PhysicsSystem>(); }

void PhysicsSystem::OnPhysicsStep(Engine&, float dt) { Step(dt); }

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

int PhysicsSystem::BodyCount() const { return static_cast<int>(world->bodies.size()); }
int PhysicsSystem::ColliderCount() const { return static_cast<int>(world->colliders.size()); }
int PhysicsSystem::ManifoldCount() const { return world->dispatcher->getNumManifolds(); }

// ---------------------------------------------------------------------------------------------
// Ray casts

namespace {
struct MaskedRay : btCollisionWorld::ClosestRayResultCallback {
    MaskedRay(const btVector3& from, const btVector3& to, uint32_t m) : ClosestRayResultCallback(from, to), mask(m) {}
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
                if (!body->compound || index < 0 || index >= static_cast<int>(body->members.size())) index = 0;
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
}  // namespace

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, float length, uint32_t mask, RaycastHit* hit) {
    Vec3 d = Normalize(direction);
    if (!(length > 0) || d == Vec3(0) || mask == 0) return false;
    length = std::min(length, MAX_RAY_LENGTH);
    world->Refresh();
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + d * length);
    MaskedRay ray(from, to, mask);
    world->dynamics->rayTest(from, to, ray);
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

Pose PhysicsSystem::PresentationPose(const GameObject& object, float alpha) const {
    const Transform& ot = object.GetTransform();
    for (const Transform* t = &ot; t; t = t->parent()) {
        RigidBody* rb = t->Object().GetComponent<RigidBody>();
        if (!rb || !rb->record || rb->system != this) continue;
        const BodyRecord& rec = *rb->record;
        // Moved by game code since the step (or not simulated): draw it where it is.
        if (rb->isKinematic() || ChainStamp(*t, nullptr) != rec.stamp) break;
        Pose drawn{Lerp(rec.previous.position, rec.current.position, alpha),
                   Slerp(rec.previous.rotation, rec.current.rotation, alpha)};
        if (t == &ot) return drawn;
        Quat inv = glm::inverse(t->rotation());
        Vec3 relPos = inv * (ot.position() - t->position());
        Quat relRot = inv * ot.rotation();
        return {drawn.position + drawn.rotation * relPos, glm::normalize(drawn.rotation * relRot)};
    }
    return {ot.position(), ot.rotation()};
}

Mat4 PhysicsSystem::PresentationMatrix(const GameObject& object, float alpha) const {
    Pose p = PresentationPose(object, alpha);
    return glm::translate(Mat4(1), p.position) * glm::mat4_cast(p.rotation) *
           glm::scale(Mat4(1), object.GetTransform().lossyScale());
}

}  // namespace eng
