// The attractor's pull and the removal of detached skid marks.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/cars/Attractor.h"
#include "game/cars/CustomSkidTrail.h"
#include "game/cars/MaterialOffsetScrolling.h"
#include "tests/support/Recorder.h"

namespace {

using kurvo::Attractor;

// Sets one attractor against floating bodies in a fresh scene. The tests build the attractor
// first, then the bodies, and step the frames through FirstPull.
struct PullRig : test::EngineFixture {
    PullRig() { eng::PhysicsSystem::Of(engine); }

    // No position is set, so the expected values take the attractor to be at the origin. Being
    // kinematic, it is not moved by forces, which keeps the distances fixed. The trigger radius of
    // 5 takes in the bodies the tests place at distances 2 and 4.
    void MakeAttractor(float mass) {
        eng::GameObject& a = scene().CreateObject("Attractor");
        auto& body = a.AddComponent<eng::RigidBody>();
        body.SetMass(mass);
        body.SetIsKinematic(true);
        body.SetUseGravity(false);
        auto& volume = a.AddComponent<eng::SphereCollider>();
        volume.isTrigger = true;
        volume.radius = 5;
        a.AddComponent<Attractor>();
    }
    // Gravity is off so that any velocity the body gains can be put down to the pull. The tag also
    // serves as the object's name. The body belongs to the rig's scene, so the reference must not
    // outlive the rig.
    eng::RigidBody& Floating(const char* tag, float mass, eng::Vec3 at) {
        eng::GameObject& o = scene().CreateObject(tag);
        o.SetTag(tag);
        o.GetTransform().SetPosition(at);
        auto& body = o.AddComponent<eng::RigidBody>();
        body.SetMass(mass);
        body.SetUseGravity(false);
        o.AddComponent<eng::SphereCollider>().radius = 0.3f;
        return body;
    }
};

// The velocity of the first physics step that carries a pull: one step of F / m.
eng::Vec3 FirstPull(PullRig& rig, const eng::RigidBody& body) {
    // Stops at the first frame that shows any velocity, because a second step would add another
    // pull and double the expected figure.
    for (int i = 0; i < 10; ++i) {
        rig.Frames(1, 0.02f);
        if (eng::Distance(body.velocity(), eng::Vec3(0)) > 0) return body.velocity();
    }
    // Ten frames without movement count as no pull, which is the result the shield and obstacle
    // cases expect.
    return eng::Vec3(0);
}

TEST(Attractor, PullsCarsByTheGravityLawAndNothingElse) {
    // The example: a body of mass 10, a car of mass 1 at a distance of 2, power 5: 12.5 x G.
    const float examplePull = 12.5f * 6.674f;
    struct Case {
        const char* name;
        const char* tag;
        float mass;
        float expectedVelocityChange;  // over one step of 0.02 s
    };
    const Case cases[] = {
        {"a rival of mass 1 at distance 2", "Enemy", 1, examplePull * 0.02f},
        {"the human's car of mass 3 feels three times the force, the same change", "Player", 3,
         examplePull * 0.02f},
        {"a shield pick-up", "Shield", 1, 0},
        {"an untagged obstacle", "Untagged", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PullRig rig;
        rig.MakeAttractor(10);
        eng::RigidBody& car = rig.Floating(c.tag, c.mass, {2, 0, 0});
        const eng::Vec3 v = FirstPull(rig, car);
        // The car sits at +x, so the pull towards the origin is negative: 12.5 x 6.674 x 0.02 is
        // about 1.67.
        EXPECT_NEAR(v.x, -c.expectedVelocityChange, 1e-3);
        EXPECT_NEAR(v.y, 0, 1e-5);
        EXPECT_NEAR(v.z, 0, 1e-5);
    }
}

TEST(Attractor, TwoCarsArePulledIndependently) {
    PullRig rig;
    rig.MakeAttractor(10);
    eng::RigidBody& near = rig.Floating("Enemy", 1, {2, 0, 0});
    eng::RigidBody& far = rig.Floating("Enemy", 2, {0, 0, -4});
    // Waits on the near car only, so the far one must get its first pull in the same frame for its
    // check to hold.
    FirstPull(rig, near);
    EXPECT_NEAR(near.velocity().x, -12.5f * 6.674f * 0.02f, 1e-3);
    // Force 10 x 2 x 6.674 / 16 x 5, divided by the car's mass of 2, over 0.02 s gives about
    // 0.417. It is positive because the car starts at z = -4.
    EXPECT_NEAR(far.velocity().z, 10 * 2 * 6.674f / 16 * 5 / 2 * 0.02f, 1e-3);
}

TEST(CustomSkidTrail, RemovesOnlyMarksPlacedUnderTheDetachedHolder) {
    struct Case {
        const char* parent;
        bool removed;
    };
    // The last name only begins with the holder's name, so a prefix match would fail here.
    const Case cases[] = {
        {"SkidTrailsDetachedParent", true}, {"Car", false}, {"SkidTrailsDetachedParent2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent);
        test::EngineFixture rig;
        eng::GameObject& holder = rig.scene().CreateObject(c.parent);
        eng::GameObject& mark = rig.scene().CreateObject("Mark", &holder.GetTransform());
        auto& trail = mark.AddComponent<kurvo::CustomSkidTrail>();
        eng::Ref<eng::GameObject> ref = mark;
        rig.Frames(60);  // 1 s: the check at 0.5 s scheduled the removal 1 s later
        EXPECT_TRUE(ref);
        // The flag is already set while the object still exists; the trail must not be read after
        // the next frames, which may destroy it.
        EXPECT_EQ(trail.isDestroyed, c.removed);
        rig.Frames(33);  // 1.55 s
        EXPECT_EQ(!ref, c.removed);
        // Five more seconds show that marks under other parents are not merely removed later.
        rig.Frames(300);
        EXPECT_EQ(!ref, c.removed);
    }
}

TEST(MaterialOffsetScrolling, ScrollsItsOwnCopyWithTheGameClock) {
    test::EngineFixture rig;
    auto shared = std::make_shared<eng::Material>();
    shared->name = "Stripes";
    eng::GameObject& a = rig.scene().CreateObject("Scrolling");
    a.AddComponent<eng::MeshRenderer>().sharedMaterials = {shared};
    a.AddComponent<kurvo::MaterialOffsetScrolling>().scrollSpeed = 0.5f;
    eng::GameObject& b = rig.scene().CreateObject("Still");
    b.AddComponent<eng::MeshRenderer>().sharedMaterials = {shared};
    rig.Frames(90);
    const eng::Vec2 offset =
        a.GetComponent<eng::MeshRenderer>()->material()->GetTextureOffset(eng::Material::MAIN_TEX);
    EXPECT_NEAR(offset.x, static_cast<float>(eng::Time().time) * 0.5f, 1e-3);
    // 90 frames are 1.5 s, so the offset is about 0.75; this bound fails if the clock stood still,
    // when the check above would pass at 0.
    EXPECT_GT(offset.x, 0.7f);
    EXPECT_EQ(offset.y, 0);
    // The shared material must stay unscrolled, or every renderer using it would move along.
    EXPECT_EQ(shared->GetTextureOffset(eng::Material::MAIN_TEX), eng::Vec2(0));
    EXPECT_EQ(b.GetComponent<eng::MeshRenderer>()->sharedMaterials[0], shared);
}

}  // namespace
