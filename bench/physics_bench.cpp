// One physics step of a 14-car match scene: the engine's PhysicsSystem against a bare Bullet
// world holding the same shapes, driven the same way, with nothing around it.
//
// The scene: an arena floor and the ground below it, a ring of 24 wall triggers, three dip
// triggers, and 14 car boxes (1 x 0.6 x 2, upright, rotation frozen) each carrying a sensor
// trigger. Every step each car's velocity is set along its forward axis and its heading turned
// a little, as the game's driving does, so the cars circle, meet and push each other; with the
// rotation frozen only that script turns them, so both worlds play nearly the same match.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"

namespace {

std::atomic<long> allocations{0};

using eng::Vec3;

constexpr int CARS = 14;
constexpr int WALLS = 24;
constexpr float STEP = 0.02f;
constexpr float SPEED = 8;
const Vec3 CAR_SIZE{1, 0.6f, 2};
const Vec3 SENSOR_SIZE{0.9f, 0.4f, 1.9f};

struct Placement {
    Vec3 position;
    float yaw;  // degrees
    Vec3 size;
};

std::vector<Placement> Walls() {
    std::vector<Placement> out;
    for (int i = 0; i < WALLS; ++i) {
        float a = static_cast<float>(i) * 360.0f / WALLS;
        out.push_back({eng::Euler(0, a, 0) * Vec3(0, 1, 12), a, {3.4f, 2, 0.2f}});
    }
    return out;
}
const std::vector<Placement> DIPS = {
    {{4, 0.1f, 0}, 0, {2, 0.4f, 2}}, {{-3, 0.1f, 5}, 30, {2, 0.4f, 2}}, {{-2, 0.1f, -6}, 60, {2, 0.4f, 2}}};
const Placement FLOOR{{0, -0.5f, 0}, 0, {40, 1, 40}};  // wide enough that circling cars stay on it
const Placement GROUND{{0, -12, 0}, 0, {200, 1, 200}};

Placement CarStart(int i) {
    float a = static_cast<float>(i) * 360.0f / CARS;
    return {eng::Euler(0, a, 0) * Vec3(0, 0.3f, 6), a + 90, CAR_SIZE};
}
float Turn(int i) {
    return 2.0f + static_cast<float>(i % 3);
}  // degrees per step

// ---------------------------------------------------------------------------------------------

struct EngineScene {
    eng::Engine engine;
    eng::PhysicsSystem& physics = eng::PhysicsSystem::Of(engine);
    std::vector<eng::RigidBody*> cars;

    eng::GameObject& Box(const char* name, const Placement& p, bool trigger,
                         eng::Transform* parent = nullptr) {
        eng::GameObject& o = engine.GetScene().CreateObject(name, parent);
        o.GetTransform().SetPosition(p.position);
        o.GetTransform().SetRotation(eng::Euler(0, p.yaw, 0));
        auto& c = o.AddComponent<eng::BoxCollider>();
        c.size = p.size;
        c.isTrigger = trigger;
        return o;
    }
    EngineScene() {
        Box("Field", FLOOR, false);
        Box("UnderGround", GROUND, false);
        for (const Placement& w : Walls()) Box("Wall", w, true);
        for (const Placement& d : DIPS) Box("Dip", d, true);
        for (int i = 0; i < CARS; ++i) {
            eng::GameObject& car = Box("Car", CarStart(i), false);
            auto& body = car.AddComponent<eng::RigidBody>();
            body.SetConstraints(eng::RigidBody::FREEZE_ROTATION);
            Placement sensor = CarStart(i);
            sensor.size = SENSOR_SIZE;
            Box("BlackBox", sensor, true, &car.GetTransform());
            cars.push_back(&body);
        }
    }
    void Reset() {
        for (int i = 0; i < CARS; ++i) {
            eng::Transform& t = cars[static_cast<size_t>(i)]->GetTransform();
            t.SetPosition(CarStart(i).position);
            t.SetRotation(eng::Euler(0, CarStart(i).yaw, 0));
        }
    }
    void Drive() {
        for (int i = 0; i < CARS; ++i) {
            eng::RigidBody& b = *cars[static_cast<size_t>(i)];
            eng::Quat r = b.rotation() * eng::Euler(0, Turn(i), 0);
            b.SetRotation(r);
            b.SetVelocity(r * Vec3(0, 0, SPEED));
        }
    }
};

// ---------------------------------------------------------------------------------------------

struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> cars;
    std::vector<btCollisionObject*> sensors;

    static btTransform Pose(const Placement& p) {
        eng::Quat q = eng::Euler(0, p.yaw, 0);
        return btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                           btVector3(p.position.x, p.position.y, p.position.z));
    }
    btCollisionShape* Shape(const Vec3& size) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        return shapes.back().get();
    }
    // Static things are kept from testing each other, as the world does for static bodies.
    btCollisionObject* Static(const Placement& p, bool trigger, int group = btBroadphaseProxy::StaticFilter,
                              int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(Shape(p.size));
        o->setWorldTransform(Pose(p));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        world.addCollisionObject(o.get(), group, mask);
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    // Added in the order the engine's world ends up holding them (bodies, then colliders in
    // the order they entered), so both worlds solve their contacts in the same order.
    BareScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        for (int i = 0; i < CARS; ++i) {
            btCollisionShape* shape = Shape(CAR_SIZE);
            btVector3 inertia;
            shape->calculateLocalInertia(1, inertia);
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(1, nullptr, shape, inertia));
            body->setWorldTransform(Pose(CarStart(i)));
            body->setAngularFactor(btVector3(0, 0, 0));
            body->forceActivationState(DISABLE_DEACTIVATION);
            body->setCcdMotionThreshold(0.15f);
            body->setCcdSweptSphereRadius(0.24f);
            world.addRigidBody(body.get());
            cars.push_back(body.get());
            objects.push_back(std::move(body));
        }
        Static(FLOOR, false);
        Static(GROUND, false);
        for (const Placement& w : Walls()) Static(w, true);
        for (const Placement& d : DIPS) Static(d, true);
        for (int i = 0; i < CARS; ++i) {
            Placement sensor = CarStart(i);
            sensor.size = SENSOR_SIZE;
            btCollisionObject* s =
                Static(sensor, true, btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter);
            s->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            s->forceActivationState(DISABLE_DEACTIVATION);
            cars[static_cast<size_t>(i)]->setIgnoreCollisionCheck(s, true);
            sensors.push_back(s);
        }
    }
    void Reset() {
        for (int i = 0; i < CARS; ++i) {
            cars[static_cast<size_t>(i)]->setWorldTransform(Pose(CarStart(i)));
            sensors[static_cast<size_t>(i)]->setWorldTransform(Pose(CarStart(i)));
        }
    }
    void Drive() {
        for (int i = 0; i < CARS; ++i) {
            btRigidBody* b = cars[static_cast<size_t>(i)];
            btTransform& t = b->getWorldTransform();
            eng::Quat q = eng::Euler(0, Turn(i), 0);
            t.setRotation(t.getRotation() * btQuaternion(q.x, q.y, q.z, q.w));
            b->setLinearVelocity(t.getBasis() * btVector3(0, 0, SPEED));
            sensors[static_cast<size_t>(i)]->setWorldTransform(t);
        }
    }
};

// Both worlds replay the first 1.5 s of the match over and over: over longer runs the two
// drift apart (they add their objects to Bullet in different orders, and contact solving
// amplifies the difference), and the figures would compare two different matches.
constexpr int ROUND_STEPS = 75;

// Reports the mean number of pairs tracked by the narrow phase, to show both played alike.
template <class Scene, class StepFn, class CountFn>
void Play(benchmark::State& state, Scene& s, StepFn step, CountFn manifolds) {
    int64_t n = 0;
    double total = 0;
    long allocatedBefore = 0;
    for (auto _ : state) {
        if (n == ROUND_STEPS) allocatedBefore = allocations.load();  // after the first round
        if (n % ROUND_STEPS == 0) s.Reset();
        s.Drive();
        step();
        total += manifolds();
        ++n;
    }
    state.counters["manifolds"] = n ? total / static_cast<double>(n) : 0;
    if (n > ROUND_STEPS)
        state.counters["news/step"] =
            static_cast<double>(allocations.load() - allocatedBefore) / static_cast<double>(n - ROUND_STEPS);
}

void BM_EngineStep14Cars(benchmark::State& state) {
    EngineScene s;
    Play(
        state, s, [&s] { s.physics.Step(STEP); }, [&s] { return s.physics.ManifoldCount(); });
}
BENCHMARK(BM_EngineStep14Cars);

void BM_BareBulletStep14Cars(benchmark::State& state) {
    BareScene s;
    Play(
        state, s, [&s] { s.world.stepSimulation(STEP, 0); }, [&s] { return s.dispatcher.getNumManifolds(); });
}
BENCHMARK(BM_BareBulletStep14Cars);

// The whole frame loop around one step (start pass, step hooks, frame passes, end of frame).
void BM_EngineFrameWithOneStep14Cars(benchmark::State& state) {
    EngineScene s;
    Play(
        state, s, [&s] { s.engine.Frame(STEP); }, [&s] { return s.physics.ManifoldCount(); });
}
BENCHMARK(BM_EngineFrameWithOneStep14Cars);

}  // namespace

// Counts the C++ heap allocations (Bullet allocates through its own pools).
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
