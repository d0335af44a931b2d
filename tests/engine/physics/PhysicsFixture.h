// Small scenes for the physics tests: boxes and spheres, a floor, and a component that logs
// the events its object receives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/Recorder.h"

namespace test {

// Logs "<object>.<Event>(<other object>)" into Calls() and keeps the last contact.
class EventLog : public eng::Component {
    ENG_COMPONENT(EventLog)
public:
    // These count for one object, while Calls() is shared by all loggers and so also shows the
    // order between objects.
    int contacts = 0, enters = 0, stays = 0;
    eng::Contact lastContact;
    void OnContactEnter(const eng::Contact& c) override {
        ++contacts;
        lastContact = c;
        // Objects are told apart by name alone, so two with the same name look alike in the log.
        Calls().push_back(Object().Name() + ".Contact(" + c.gameObject->Name() + ")");
    }
    void OnTriggerEnter(eng::Collider& other) override {
        ++enters;
        Calls().push_back(Object().Name() + ".Enter(" + other.Object().Name() + ")");
    }
    void OnTriggerStay(eng::Collider& other) override {
        ++stays;
        Calls().push_back(Object().Name() + ".Stay(" + other.Object().Name() + ")");
    }
};

struct PhysicsFixture : EngineFixture {
    // Binds to the engine of the base class, which is constructed before this member.
    eng::PhysicsSystem& physics = eng::PhysicsSystem::Of(engine);

    // Layer names are shared beyond one fixture, so they are reset on both sides: names a test
    // sets, such as "Obstacle" on 8, do not reach the next one.
    PhysicsFixture() { eng::Layers::Reset(); }
    ~PhysicsFixture() { eng::Layers::Reset(); }

    eng::GameObject& Object(const std::string& name, eng::Vec3 pos, eng::Transform* parent = nullptr) {
        eng::GameObject& o = scene().CreateObject(name, parent);
        // Set after parenting and in world space, so pos is not an offset from the parent: a child
        // placed at {0, 2, 0} under a parent at {0, 1, 0} ends up 1 above it.
        o.GetTransform().SetPosition(pos);
        return o;
    }
    // A box; with a mass it gets a body, without one it is static.
    eng::GameObject& Box(const std::string& name, eng::Vec3 pos, eng::Vec3 size, float mass = 0,
                         bool trigger = false, eng::Transform* parent = nullptr) {
        eng::GameObject& o = Object(name, pos, parent);
        auto& c = o.AddComponent<eng::BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        // Comes after the fields are written, since they are plain members and the collider has to
        // be told of the change.
        c.MarkChanged();
        // A child box can keep mass 0 to become a part of its parent's body, as a car's sensor
        // does.
        if (mass > 0) Body(o, mass);
        return o;
    }
    eng::RigidBody& Body(eng::GameObject& o, float mass, bool gravity = true) {
        auto& b = o.AddComponent<eng::RigidBody>();
        b.SetMass(mass);
        b.SetUseGravity(gravity);
        return b;
    }
    // The slab is 1 thick and centred half a unit below top, so Floor() spans -1 to 0 in height
    // and reaches 20 to each side.
    eng::GameObject& Floor(float top = 0) { return Box("Floor", {0, top - 0.5f, 0}, {40, 1, 40}); }
    EventLog& Log(eng::GameObject& o) { return o.AddComponent<EventLog>(); }

    // One frame of exactly one physics step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(eng::GameClock::STEP_LENGTH);
    }
    int CountCalls(const std::string& text) const {
        int n = 0;
        // Matches the whole text, so "A.Contact(B)" does not count "B.Contact(A)"; each match adds
        // 1.
        for (const auto& c : Calls()) n += c == text;
        return n;
    }
};

// The tolerance holds for each axis by itself, not for the distance between the points.
inline void ExpectNear(eng::Vec3 actual, eng::Vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

}  // namespace test
