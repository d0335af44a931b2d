/*
 * Runs the same crowded scene several times and requires bit-for-bit equal results. BuildArena
 * fills a scene, RunSteps advances it by fixed steps while each Driver steers its car, and Poses
 * flattens the outcome into floats that can be compared directly. The runs cover two separate
 * engines and a scene reloaded into a used one, and a last run with a changed mass must differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;

namespace {

// Drives its body the way the game drives a car: velocity and a turn written every step.
class Driver : public Component {
    ENG_COMPONENT(Driver)
public:
    float speed = 8;
    float turn = 3;
    void OnPhysicsStep() override {
        RigidBody* body = GetComponent<RigidBody>();
        // Taken from the facing before this step's turn, and it replaces the whole velocity,
        // including what gravity added to the vertical part.
        body->SetVelocity(GetTransform().forward() * speed);
        body->SetRotation(body->rotation() * Euler(0, turn, 0));
    }
};

// A small match: an arena floor, a ring of walls, twelve cars bumping and piling up.
void BuildArena(Scene& scene, float firstCarExtraMass = 0) {
    auto box = [&scene](const char* name, Vec3 pos, Vec3 size) -> GameObject& {
        GameObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(pos);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    };
    box("Floor", {0, -0.5f, 0}, {30, 1, 30});
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 45;
        // Eight walls 9 from the centre need sides of about 7.5 to close the ring, so at a length
        // of 8 they overlap at the corners.
        GameObject& wall = box("Wall", Euler(0, a, 0) * Vec3(0, 1, 9), {8, 2, 0.2f});
        wall.GetTransform().SetRotation(Euler(0, a, 0));
    }
    for (int i = 0; i < 12; ++i) {
        float a = static_cast<float>(i) * 30;
        GameObject& car =
            box("Car", Euler(0, a, 0) * Vec3(0, 0.4f + 0.1f * static_cast<float>(i % 3), 5), {1, 0.6f, 2});
        // Faces the centre, turned off by i degrees: car 0 aims straight at it, car 11 misses by
        // 11 degrees, so the pile-up is not symmetrical.
        car.GetTransform().SetRotation(Euler(0, a + 180 + static_cast<float>(i), 0));
        RigidBody& body = car.AddComponent<RigidBody>();
        body.SetMass(1 + 0.25f * static_cast<float>(i % 4) + (i == 0 ? firstCarExtraMass : 0));
        body.SetConstraints(RigidBody::FREEZE_ROTATION_X | RigidBody::FREEZE_ROTATION_Z);
        Driver& d = car.AddComponent<Driver>();
        // Gives turns from -2 to 2 degrees a step; cars 2 and 7 get 0 and are not steered.
        d.turn = static_cast<float>(i % 5) - 2;
    }
}

// Seven floats per root object with a body, in the order of Roots(), so two results match only if
// that order is the same too.
std::vector<float> Poses(Scene& scene) {
    std::vector<float> out;
    for (GameObject* o : scene.Roots()) {
        if (!o->GetComponent<RigidBody>()) continue;
        Vec3 p = o->GetTransform().position();
        Quat q = o->GetTransform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
}

std::vector<float> RunSteps(Engine& engine, int steps) {
    for (int i = 0; i < steps; ++i) engine.Frame(GameClock::STEP_LENGTH);
    return Poses(engine.GetScene());
}

TEST(PhysicsDeterminism, SameSceneSameInputsGiveIdenticalPoses) {
    std::vector<float> first, second, reloaded;
    first.reserve(84);
    {
        Engine engine;
        BuildArena(engine.GetScene());
        first = RunSteps(engine, 300);
    }
    {
        Engine engine;
        BuildArena(engine.GetScene());
        second = RunSteps(engine, 300);
        // A scene loaded again plays in a fresh world.
        engine.sceneLoader = [](Engine& e, const std::string&) {
            BuildArena(e.GetScene());
            return true;
        };
        engine.LoadScene("Again");
        // A frame of zero length adds no game time, so the reloaded scene is then measured over
        // the same 300 steps.
        engine.Frame(0);
        reloaded = RunSteps(engine, 300);
    }
    // Twelve cars of seven floats; without this check, empty results would pass as equal.
    ASSERT_EQ(first.size(), 12u * 7u);
    // Compares floats exactly, with no tolerance, so a drift in the last bit fails.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, reloaded);
    // The comparison can tell runs apart: one car a little heavier changes the outcome.
    Engine engine;
    BuildArena(engine.GetScene(), 0.01f);
    EXPECT_NE(RunSteps(engine, 300), first);
}

}  // namespace
