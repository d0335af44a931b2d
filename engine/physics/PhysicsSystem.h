// The physics world of the running scene, on the frame loop's fixed step.
//
// Each step (after every component's OnPhysicsStep):
//   1. colliders and bodies switched on or off since the last step join or leave the world;
//   2. transforms written by game code since the last step move their bodies and colliders;
//   3. the world advances one fixed step;
//   4. body poses are written back to their transforms (silently: not counted as game writes);
//   5. events, in a fixed order (pairs sorted by when their colliders entered the world):
//      trigger enter and trigger stay first, then contact enter.
// An event goes to the components of the collider's object and, when that collider belongs
// to a body on an ancestor, to the components of the body's object too.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/EngineSystem.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/Layers.h"

namespace eng {

class Collider;
class Engine;
class GameObject;
class RigidBody;

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Ref<Collider> collider;
    Ref<RigidBody> rigidbody;  // empty for a static collider
    GameObject* gameObject() const;
};

struct Pose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
};

class PhysicsSystem : public EngineSystem {
public:
    static constexpr float GRAVITY = -9.81f;

    PhysicsSystem();
    ~PhysicsSystem() override;

    // The physics of an engine, created on first use.
    static PhysicsSystem& Of(Engine& engine);

    // Nearest non-trigger collider hit by the ray within length whose object's layer is in
    // mask. The world is seen as of the last step (plus direct body writes).
    bool Raycast(const Vec3& origin, const Vec3& direction, float length, uint32_t mask = Layers::EVERYTHING,
                 RaycastHit* hit = nullptr);

    // Where to draw an object between the last two steps: alpha 0 is the pose after the step
    // before last, 1 the pose after the last one. Objects not carried by a moving body are
    // drawn where their transforms are. Game code always reads the stepped poses.
    Pose PresentationPose(const GameObject& object, float alpha) const;
    Mat4 PresentationMatrix(const GameObject& object, float alpha) const;

    Vec3 Gravity() const { return gravity; }
    void SetGravity(const Vec3& g);

    // Counts for tests and diagnostics.
    int BodyCount() const;
    int ColliderCount() const;
    int ManifoldCount() const;  // pairs the narrow phase is tracking
    int64_t StepCount() const { return steps; }
    // Blocks Bullet has asked for since the start, in every world (a kept block or a new one).
    static int64_t BulletAllocations();

    void OnPhysicsStep(Engine& engine, float dt) override;
    void OnSceneCleared(Engine& engine) override;

    // Direct step for tools and benchmarks: the same as one tick of the frame loop's physics.
    void Step(float dt);

    struct World;  // internal to engine/physics
    // The world's records and Bullet objects, for the benchmark that steps a bare Bullet world
    // copied from them.
    World& Internal() { return *world; }

private:
    friend class RigidBody;
    friend class Collider;
    std::unique_ptr<World> world;
    Vec3 gravity{0, GRAVITY, 0};
    int64_t steps = 0;
};

// Shorthand for game code: a ray cast in the running engine's world.
bool Raycast(const Vec3& origin, const Vec3& direction, float length, uint32_t mask = Layers::EVERYTHING,
             RaycastHit* hit = nullptr);

}  // namespace eng
