// The physics of a match on the shipped arena: the engine's step against a bare Bullet world
// copied from it, and the whole frame at 14, 28 and 56 cars on an arena scaled to hold them.
//
// The scene is copied from the shipped round-2 gameplay template: every collider that is on at
// the start (the disc floor, the ground below it, the walls, the edge marks, the dips, the
// pillars, the targets and the attractors, kinematic bodies with spherical triggers), and cars
// copied from a shipped car template (its body settings, its chassis box and its hazard sensor).
// Only the engine's components are copied, so what runs is the physics alone. At every step each
// car is driven as the game drives it: its velocity set along its heading at the rivals' speed,
// its heading turning, and two probe rays cast ahead of it.
//
// The bare world is built from the engine's Bullet objects after they are made: the same shapes
// (shared), poses, masses, freezes, damping, friction, continuous-collision settings, filter
// groups and pair filter, in the same order, on a collision configuration with the same pools and
// the same box-on-disc and sphere-on-box tests, the same solver settings (each island solved on
// its own), and static objects that keep their boxes. Around
// its step it does what any program on Bullet does to get what the engine gives: the carried
// sensors follow their cars, the touching pairs are found by walking the manifolds, sorted and
// compared with the last step's, and the contact points of the new ones are copied out; its rays
// are Bullet's own ray test.
#include <benchmark/benchmark.h>

#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HeapCount.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/state/GameManager.h"

namespace {

using eng::Quat;
using eng::Vec3;

constexpr float STEP = 0.02f;
constexpr float SPEED = 9;        // m/s, a rival's cruising speed
constexpr float TURN = 1.2f;      // rad/s
constexpr float RAY_LENGTH = 8;   // the rivals' probe
constexpr float RAY_SPREAD = 20;  // degrees either side of the heading
// Both worlds replay the first 1.5 s from the start over and over: over longer runs the two
// drift apart (contact solving amplifies the last bit of a float), and the figures would compare
// two different matches.
constexpr int ROUND_STEPS = 75;

using Collider = eng::Collider;

struct ColliderCopy {
    Collider::Shape shape;
    Vec3 position, scale, center, size;  // size: box size, or (radius, height, direction)
    Quat rotation;
    bool trigger;
    float friction, bounciness;
    int layer;
    bool kinematicBody;  // carried by a kinematic body on its own object (the attractors)
};

// A capsule's or a cylinder's radius, height and axis, packed as a copy's size and back.
template <class Axial>
Vec3 AxialSize(const Axial& k) {
    return Vec3(k.radius, k.height, static_cast<float>(k.direction));
}

template <class Axial>
Collider& AddAxial(eng::GameObject& o, const Vec3& size) {
    auto& k = o.AddComponent<Axial>();
    k.radius = size.x;
    k.height = size.y;
    k.direction = static_cast<int>(size.z);
    return k;
}

ColliderCopy Copy(const Collider& c, const eng::Transform* relativeTo) {
    const eng::Transform& t = c.GetTransform();
    ColliderCopy out{};
    out.shape = c.GetShape();
    out.position = t.position();
    out.rotation = t.rotation();
    if (relativeTo) {
        const Quat inv = glm::inverse(relativeTo->rotation());
        out.position = inv * (out.position - relativeTo->position());
        out.rotation = inv * out.rotation;
    }
    out.scale = t.lossyScale();
    out.center = c.center;
    out.trigger = c.isTrigger;
    out.friction = c.friction;
    out.bounciness = c.bounciness;
    out.layer = c.Object().Layer();
    switch (c.GetShape()) {
        case Collider::Shape::Box:
            out.size = static_cast<const eng::BoxCollider&>(c).size;
            break;
        case Collider::Shape::Sphere:
            out.size = Vec3(static_cast<const eng::SphereCollider&>(c).radius, 0, 0);
            break;
        case Collider::Shape::Capsule:
            out.size = AxialSize(static_cast<const eng::CapsuleCollider&>(c));
            break;
        case Collider::Shape::Cylinder:
            out.size = AxialSize(static_cast<const eng::CylinderCollider&>(c));
            break;
    }
    const eng::RigidBody* body = c.Object().GetComponent<eng::RigidBody>();
    out.kinematicBody = body && body->isKinematic() && !relativeTo;
    return out;
}

void AddCollider(eng::GameObject& o, const ColliderCopy& k) {
    Collider* c = nullptr;
    switch (k.shape) {
        case Collider::Shape::Box: {
            auto& b = o.AddComponent<eng::BoxCollider>();
            b.size = k.size;
            c = &b;
            break;
        }
        case Collider::Shape::Sphere: {
            auto& s = o.AddComponent<eng::SphereCollider>();
            s.radius = k.size.x;
            c = &s;
            break;
        }
        case Collider::Shape::Capsule:
            c = &AddAxial<eng::CapsuleCollider>(o, k.size);
            break;
        case Collider::Shape::Cylinder:
            c = &AddAxial<eng::CylinderCollider>(o, k.size);
            break;
    }
    c->center = k.center;
    c->isTrigger = k.trigger;
    c->friction = k.friction;
    c->bounciness = k.bounciness;
    c->MarkChanged();
}

// What the shipped templates hold, read once.
struct Shipped {
    std::vector<ColliderCopy> arena;
    std::vector<ColliderCopy> car;  // relative to the car's root
    std::vector<std::pair<Vec3, Quat>> starts;
    float carMass = 1, carDrag = 0, carAngularDrag = 0.05f;
    uint32_t carFreezes = 0;
    int carLayer = 0;
    bool ok = false;

    Shipped() {
        eng::Engine engine;
        eng::AssetLibrary library;
        engine.GetScene().CreateObject("GameManager").AddComponent<kurvo::GameManager>();
        eng::GameObject* round = eng::Instantiate("@templates/gameplay/Round2", Vec3(0), Quat(1, 0, 0, 0));
        eng::GameObject* car = eng::Instantiate("@templates/cars/ai/Car03", Vec3(0), Quat(1, 0, 0, 0));
        if (!round || !car) return;
        std::vector<Collider*> found;
        round->GetComponentsInChildren<Collider>(found);
        for (const Collider* c : found) arena.push_back(Copy(*c, nullptr));
        found.clear();
        car->GetComponentsInChildren<Collider>(found);
        for (const Collider* c : found) this->car.push_back(Copy(*c, &car->GetTransform()));
        const auto* body = car->GetComponent<eng::RigidBody>();
        carMass = body->mass();
        carDrag = body->drag();
        carAngularDrag = body->angularDrag();
        carFreezes = body->constraints();
        carLayer = car->Layer();
        for (const char* name : {"PlayerStart", "RivalStarts"})
            for (eng::Transform* marker : round->GetTransform().Children()) {
                if (marker->Object().Name() != name) continue;
                if (marker->Children().empty()) starts.emplace_back(marker->position(), marker->rotation());
                for (eng::Transform* t : marker->Children())
                    starts.emplace_back(t->position(), t->rotation());
            }
        ok = !arena.empty() && !this->car.empty() && starts.size() >= 14;
        engine.GetScene().Clear();
    }
};

const Shipped& Templates() {
    static Shipped shipped;
    return shipped;
}

// The engine's scene: the arena scaled by `stretch` in the ground plane, and cars at the starts.
struct EngineArena {
    eng::Engine engine;
    eng::PhysicsSystem& physics = eng::PhysicsSystem::Of(engine);
    std::vector<eng::RigidBody*> cars;
    std::vector<std::pair<Vec3, Quat>> carStarts;

    EngineArena(int carCount, float stretch) {
        const Shipped& s = Templates();
        const Vec3 plane(stretch, 1, stretch);
        for (const ColliderCopy& k : s.arena) {
            eng::GameObject& o = engine.GetScene().CreateObject("Arena");
            o.SetLayer(k.layer);
            o.GetTransform().SetPosition(k.position * plane);
            o.GetTransform().SetRotation(k.rotation);
            o.GetTransform().SetLocalScale(k.scale * (k.shape == Collider::Shape::Box ? Vec3(1) : plane));
            AddCollider(o, k);
            if (k.kinematicBody) {
                auto& b = o.AddComponent<eng::RigidBody>();
                b.SetIsKinematic(true);
                b.SetUseGravity(false);
            }
        }
        // For more than 14 cars the ring of starts again, once per 14 cars, on rings that split
        // the stretched arena's area evenly: the outermost where the stretch puts the starts, the
        // innermost where the 14-car arena has them. Each ring is turned by its share of a start's
        // spacing, so that no car starts just behind another. (All on the one stretched ring, as
        // before, 56 cars driving in drew together bumper to bumper within a second, which 14 never
        // do: that measured a pile-up, not the cars.)
        const int copies = (carCount + 13) / 14;
        for (int i = 0; i < carCount; ++i) {
            const auto& [at, facing] = s.starts[static_cast<size_t>(i % 14)];
            const int copy = i / 14;
            const float share = static_cast<float>(copy) / static_cast<float>(copies);
            const Quat turn = eng::Euler(0, share * 360.0f / 14.0f, 0);
            const float ring = std::sqrt(static_cast<float>(copies - copy) / static_cast<float>(copies));
            const Vec3 p = turn * (at * plane * Vec3(ring, 1, ring));
            carStarts.emplace_back(Vec3(p.x, 0.75f, p.z), turn * facing);
            eng::GameObject& car = engine.GetScene().CreateObject("Car");
            car.SetLayer(s.carLayer);
            car.GetTransform().SetPosition(carStarts.back().first);
            car.GetTransform().SetRotation(carStarts.back().second);
            for (const ColliderCopy& k : s.car) {
                const bool onRoot = k.position == Vec3(0) && k.rotation == Quat(1, 0, 0, 0);
                eng::GameObject& part =
                    onRoot ? car : engine.GetScene().CreateObject("Part", &car.GetTransform());
                if (!onRoot) {
                    part.SetLayer(k.layer);
                    part.GetTransform().SetLocalPosition(k.position);
                    part.GetTransform().SetLocalRotation(k.rotation);
                }
                AddCollider(part, k);
            }
            auto& body = car.AddComponent<eng::RigidBody>();
            body.SetMass(s.carMass);
            body.SetDrag(s.carDrag);
            body.SetAngularDrag(s.carAngularDrag);
            body.SetConstraints(s.carFreezes);
            cars.push_back(&body);
        }
        physics.Raycast(Vec3(0, 50, 0), Vec3(0, -1, 0), 1);  // builds the Bullet objects
    }
    void Reset() {
        for (size_t i = 0; i < cars.size(); ++i) {
            eng::Transform& t = cars[i]->GetTransform();
            t.SetPosition(carStarts[i].first);
            t.SetRotation(carStarts[i].second);
            cars[i]->SetVelocity(Vec3(0));
            cars[i]->SetAngularVelocity(Vec3(0));
        }
    }
    bool rays = true;
    int Drive() {
        int hits = 0;
        for (eng::RigidBody* b : cars) {
            const Quat r = b->rotation();
            const Vec3 ahead = r * Vec3(0, 0, 1);
            b->SetVelocity(ahead * SPEED + Vec3(0, b->velocity().y, 0));
            b->SetAngularVelocity(Vec3(0, TURN, 0));
            if (!rays) continue;
            const Vec3 from = b->GetTransform().position() + Vec3(0, 0.3f, 0);
            for (float side : {-RAY_SPREAD, RAY_SPREAD})
                hits += physics.Raycast(from, eng::AngleAxis(side, Vec3(0, 1, 0)) * ahead, RAY_LENGTH);
        }
        return hits;
    }
};

// ---------------------------------------------------------------------------------------------

btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

struct NoTriggerRay : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
};

struct BareWorld {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> tests;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> cars;
    std::vector<btTransform> carStarts;
    struct Carried {
        btCollisionObject* object;
        btRigidBody* by;
        btTransform relative;
    };
    std::vector<Carried> carried;
    using Pair = std::pair<int, int>;
    std::vector<Pair> touching, now, fresh;
    std::vector<btManifoldPoint> contacts;

    explicit BareWorld(eng::PhysicsSystem::World& from) {
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize =
            from.config->getPersistentManifoldPool()->getMaxCount();
        pools.m_defaultMaxCollisionAlgorithmPoolSize =
            from.config->getCollisionAlgorithmPool()->getMaxCount();
        pools.m_customCollisionAlgorithmMaxElementSize =
            std::max(eng::BoxOnDiscSize(), eng::SphereOnBoxSize());
        config = std::make_unique<btDefaultCollisionConfiguration>(pools);
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        tests = eng::UseBoxOnDisc(*config, *dispatcher);
        for (auto& t : eng::UseSphereOnBox(*dispatcher)) tests.push_back(std::move(t));
        world =
            std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, config.get());
        world->getPairCache()->setOverlapFilterCallback(from.filter.get());
        world->setGravity(from.dynamics->getGravity());
        world->setForceUpdateAllAabbs(false);
        world->getSolverInfo() = from.dynamics->getSolverInfo();  // islands solved alike

        const btCollisionObjectArray& all = from.dynamics->getCollisionObjectArray();
        std::vector<std::pair<const btRigidBody*, btRigidBody*>> bodies;
        for (int i = 0; i < all.size(); ++i) {
            const btCollisionObject* o = all[i];
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            if (const btRigidBody* rb = btRigidBody::upcast(o)) {
                const btScalar mass = rb->getInvMass() > 0 ? 1 / rb->getInvMass() : 0;
                auto copy = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(
                    mass, nullptr, const_cast<btCollisionShape*>(rb->getCollisionShape()),
                    rb->getLocalInertia()));
                copy->setWorldTransform(rb->getWorldTransform());
                copy->setInterpolationWorldTransform(rb->getWorldTransform());
                copy->setLinearFactor(rb->getLinearFactor());
                copy->setAngularFactor(rb->getAngularFactor());
                copy->setDamping(rb->getLinearDamping(), rb->getAngularDamping());
                copy->setSleepingThresholds(rb->getLinearSleepingThreshold(),
                                            rb->getAngularSleepingThreshold());
                copy->setFlags(rb->getFlags());
                copy->setCcdMotionThreshold(rb->getCcdMotionThreshold());
                copy->setCcdSweptSphereRadius(rb->getCcdSweptSphereRadius());
                Settings(*copy, *o);
                world->addRigidBody(copy.get(), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask);
                copy->setGravity(rb->getGravity());
                bodies.emplace_back(rb, copy.get());
                if (!rb->isStaticOrKinematicObject()) {
                    cars.push_back(copy.get());
                    carStarts.push_back(rb->getWorldTransform());
                }
                objects.push_back(std::move(copy));
            } else {
                auto copy = std::make_unique<btCollisionObject>();
                copy->setCollisionShape(const_cast<btCollisionShape*>(o->getCollisionShape()));
                copy->setWorldTransform(o->getWorldTransform());
                copy->setInterpolationWorldTransform(o->getWorldTransform());
                Settings(*copy, *o);
                world->addCollisionObject(copy.get(), proxy->m_collisionFilterGroup,
                                          proxy->m_collisionFilterMask);
                const eng::WorldEntry* e = eng::EntryOf(o);
                if (e && e->owner) {
                    for (auto& [original, mine] : bodies)
                        if (original == e->owner->rb.get())
                            carried.push_back(
                                {copy.get(), mine,
                                 original->getWorldTransform().inverse() * o->getWorldTransform()});
                }
                objects.push_back(std::move(copy));
            }
        }
    }
    static void Settings(btCollisionObject& copy, const btCollisionObject& o) {
        copy.setCollisionFlags(o.getCollisionFlags());
        copy.setFriction(o.getFriction());
        copy.setRestitution(o.getRestitution());
        copy.setContactProcessingThreshold(o.getContactProcessingThreshold());
        copy.setUserPointer(o.getUserPointer());  // the pair filter reads the engine's records
        copy.forceActivationState(o.getActivationState());
    }
    void Reset() {
        for (size_t i = 0; i < cars.size(); ++i) {
            cars[i]->setWorldTransform(carStarts[i]);
            cars[i]->setInterpolationWorldTransform(carStarts[i]);
            cars[i]->setLinearVelocity(btVector3(0, 0, 0));
            cars[i]->setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    bool rays = true;
    int Drive() {
        int hits = 0;
        for (btRigidBody* b : cars) {
            const btTransform& t = b->getWorldTransform();
            const btVector3 ahead = t.getBasis().getColumn(2);
            b->setLinearVelocity(ahead * SPEED + btVector3(0, b->getLinearVelocity().y(), 0));
            b->setAngularVelocity(btVector3(0, TURN, 0));
            b->activate(true);
            if (!rays) continue;
            const btVector3 from = t.getOrigin() + btVector3(0, 0.3f, 0);
            for (float side : {-RAY_SPREAD, RAY_SPREAD}) {
                const btVector3 to =
                    from + ahead.rotate(btVector3(0, 1, 0), side * eng::DEG2RAD) * RAY_LENGTH;
                NoTriggerRay ray(from, to);
                world->rayTest(from, to, ray);
                hits += ray.hasHit();
            }
        }
        return hits;
    }
    void Step() {
        for (const Carried& c : carried) {
            const btTransform t = c.by->getWorldTransform() * c.relative;
            c.object->setWorldTransform(t);
            c.object->setInterpolationWorldTransform(t);
        }
        world->stepSimulation(STEP, 0);
        // The events: touching pairs, the new ones among them, their contact points.
        now.clear();
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            const int a = m->getBody0()->getBroadphaseHandle()->m_uniqueId;
            const int b = m->getBody1()->getBroadphaseHandle()->m_uniqueId;
            now.emplace_back(std::min(a, b), std::max(a, b));
        }
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());
        fresh.clear();
        std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(),
                            std::back_inserter(fresh));
        contacts.clear();
        for (int i = 0; i < dispatcher->getNumManifolds() && !fresh.empty(); ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            const int a = m->getBody0()->getBroadphaseHandle()->m_uniqueId;
            const int b = m->getBody1()->getBroadphaseHandle()->m_uniqueId;
            if (!std::binary_search(fresh.begin(), fresh.end(), Pair(std::min(a, b), std::max(a, b))))
                continue;
            for (int p = 0; p < m->getNumContacts(); ++p) contacts.push_back(m->getContactPoint(p));
        }
        std::swap(touching, now);
    }
};

// ---------------------------------------------------------------------------------------------

template <class World, class StepFn, class CountFn>
void Play(benchmark::State& state, World& w, StepFn step, CountFn manifolds) {
    int64_t n = 0;
    double pairs = 0, rays = 0;
    long allocations = 0;
    for (int i = 0; i < ROUND_STEPS; ++i) {  // one round before the timing: pairs, pools, lists
        if (i == 0) w.Reset();
        w.Drive();
        step();
    }
    {
        heapcount::Window heap;
        for (auto _ : state) {
            if (n % ROUND_STEPS == 0) w.Reset();
            rays += w.Drive();
            step();
            pairs += manifolds();
            ++n;
        }
        allocations = heap.Count();
    }
    state.counters["manifolds"] = n ? pairs / static_cast<double>(n) : 0;
    state.counters["ray_hits"] = n ? rays / static_cast<double>(n) : 0;
    state.counters["allocs/step"] = n ? static_cast<double>(allocations) / static_cast<double>(n) : 0;
}

void BM_EngineStep14Cars(benchmark::State& state) {
    if (!Templates().ok) return state.SkipWithError("the shipped templates did not load");
    EngineArena a(14, 1);
    a.rays = state.range(0) != 0;
    Play(
        state, a, [&a] { a.physics.Step(STEP); }, [&a] { return a.physics.ManifoldCount(); });
    state.counters["colliders"] = a.physics.ColliderCount();
}
// rays:0 leaves the probe rays out, to tell the step's own overhead from the rays'.
BENCHMARK(BM_EngineStep14Cars)->ArgName("rays")->Arg(1)->Arg(0);

void BM_BareBulletStep14Cars(benchmark::State& state) {
    if (!Templates().ok) return state.SkipWithError("the shipped templates did not load");
    EngineArena a(14, 1);
    BareWorld bare(a.physics.Internal());
    bare.rays = state.range(0) != 0;
    Play(
        state, bare, [&bare] { bare.Step(); }, [&bare] { return bare.dispatcher->getNumManifolds(); });
    state.counters["colliders"] = static_cast<double>(bare.objects.size());
}
BENCHMARK(BM_BareBulletStep14Cars)->ArgName("rays")->Arg(1)->Arg(0);

// The whole frame loop around one step (start pass, step hooks, the step, frame passes, end of
// frame) with the driving and the rays, on an arena stretched to keep the cars as far apart.
void BM_ArenaFrame(benchmark::State& state) {
    if (!Templates().ok) return state.SkipWithError("the shipped templates did not load");
    const int cars = static_cast<int>(state.range(0));
    EngineArena a(cars, std::sqrt(static_cast<float>(cars) / 14.0f));
    Play(
        state, a, [&a] { a.engine.Frame(STEP); }, [&a] { return a.physics.ManifoldCount(); });
    state.counters["cars"] = cars;
}
BENCHMARK(BM_ArenaFrame)->Arg(14)->Arg(28)->Arg(56)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
