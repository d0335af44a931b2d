// Once a scene has settled, a physics step asks Bullet for no memory at all, in the situations
// of a running match that used to ask at every step.
#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using eng::GameObject;
using eng::PhysicsSystem;
using eng::RigidBody;
using eng::Vec3;

constexpr int WARM_UP = 50;
constexpr int STEADY = 200;

struct Case {
    const char* what;
    void (*build)(test::PhysicsFixture&, std::vector<RigidBody*>& driven);
    Vec3 (*velocity)(const RigidBody&);  // written into every driven body before each step
};

GameObject& Disc(test::PhysicsFixture& f) {
    GameObject& o = f.Object("Disc", {0, -0.5f, 0});
    auto& c = o.AddComponent<eng::CylinderCollider>();
    c.radius = 10;
    c.height = 1;
    c.MarkChanged();
    return o;
}

TEST(PhysicsMemory, ASettledStepAsksBulletForNoMemory) {
    const Case cases[] = {
        // Slides in over the rim (the disc's general test sees it there), then stands on the face.
        {"box on the disc after crossing its rim",
         [](test::PhysicsFixture& f, std::vector<RigidBody*>& driven) {
             Disc(f);
             GameObject& box = f.Box("Car", {9.6f, 0.5f, 0}, {1.8f, 1, 3.4f}, 1);
             driven.push_back(box.GetComponent<RigidBody>());
         },
         [](const RigidBody&) { return Vec3(-1.5f, 0, 0); }},
        // Fast enough for the swept test: predictive contacts with the wall at every step.
        {"fast box pressed against a wall",
         [](test::PhysicsFixture& f, std::vector<RigidBody*>& driven) {
             f.Floor();
             f.Box("Wall", {0, 1, 3}, {10, 2, 0.2f});
             GameObject& box = f.Box("Car", {0, 0.5f, 0}, {1, 1, 1}, 1);
             driven.push_back(box.GetComponent<RigidBody>());
         },
         [](const RigidBody&) { return Vec3(0, 0, 40); }},
        // Cars with their sensors driving into each other in the middle of the disc: contacts,
        // triggers, islands.
        {"cars pushing each other on the disc",
         [](test::PhysicsFixture& f, std::vector<RigidBody*>& driven) {
             Disc(f);
             for (int i = 0; i < 6; ++i) {
                 GameObject& car =
                     f.Box("Car", {static_cast<float>(i) * 1.9f - 5, 0.5f, 0}, {1.8f, 1, 3.4f}, 1);
                 f.Box("Sensor", car.GetTransform().position(), {0.9f, 0.4f, 1.7f}, 0, true,
                       &car.GetTransform());
                 driven.push_back(car.GetComponent<RigidBody>());
             }
         },
         [](const RigidBody& b) { return Vec3(b.GetTransform().position().x > 0 ? -3.0f : 3.0f, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PhysicsFixture f;
        std::vector<RigidBody*> driven;
        c.build(f, driven);
        auto drive = [&](int steps) {
            for (int i = 0; i < steps; ++i) {
                for (RigidBody* b : driven) {
                    b->SetConstraints(RigidBody::FREEZE_ROTATION_X | RigidBody::FREEZE_ROTATION_Z);
                    b->SetVelocity(c.velocity(*b) + Vec3(0, b->velocity().y, 0));
                }
                f.Steps(1);
            }
        };
        drive(WARM_UP);
        const int64_t before = PhysicsSystem::BulletAllocations();
        drive(STEADY);
        EXPECT_EQ(PhysicsSystem::BulletAllocations() - before, 0);
    }
}

}  // namespace
