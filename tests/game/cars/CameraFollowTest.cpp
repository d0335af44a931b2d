// The follow camera on a rig like the scene's: the camera and both anchors are children of the rig.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "game/cars/CameraFollow.h"
#include "tests/game/cars/KnockoutFixture.h"

namespace {

using kurvo::CameraFollow;

// Test rig for the follow camera. The raw pointers refer to objects the scene holds, so they are
// valid only while those objects exist: a test that destroys the car must not use `car`
// afterwards.
struct CameraRig : test::KnockoutFixture {
    CameraFollow* follow = nullptr;
    eng::Transform* camera = nullptr;
    eng::Transform* play = nullptr;
    eng::Transform* menu = nullptr;
    kurvo::PlayerCarMovement* car = nullptr;

    CameraRig() {
        eng::GameObject& rig = scene().CreateObject("CameraRig");
        eng::GameObject& cam = scene().CreateObject("Main Camera", &rig.GetTransform());
        cam.AddComponent<eng::Camera>();
        camera = &cam.GetTransform();
        // The camera starts in the same local pose as the play anchor below, so finding it on the
        // menu anchor later proves that the reset moved it.
        camera->SetLocalPosition({0, 12, -10});
        camera->SetLocalRotation(eng::Euler(50, 0, 0));
        play = &scene().CreateObject("GamePlayCameraPosition", &rig.GetTransform()).GetTransform();
        play->SetLocalPosition({0, 12, -10});
        play->SetLocalRotation(eng::Euler(50, 0, 0));
        menu = &scene().CreateObject("StartGameCameraPosition", &rig.GetTransform()).GetTransform();
        menu->SetLocalPosition({2.3f, 1.6f, 6.8f});
        menu->SetLocalRotation(eng::Euler(8, 180, 0));
        follow = &rig.AddComponent<CameraFollow>();
        // Only the two anchors are assigned by hand. `cameraNode` and `playerCar` are left for
        // CameraFollow to fill, and the first test checks both.
        follow->gamePlayCameraPosition = play->Object();
        follow->startGameCameraPosition = menu->Object();
        car = &Human(0, {5, 0.75f, -3});
        Frames(2);
    }
    // Equal up to the rounding of a world pose written under a parent.
    static bool SamePose(const eng::Transform& a, const eng::Transform& b) {
        // A quaternion and its negative are the same turn, hence the absolute value of the dot
        // product. The limit of 1 - 1e-6 lets the two rotations differ by about 0.16 degrees.
        return eng::Distance(a.position(), b.position()) < 1e-4f &&
               std::abs(glm::dot(a.rotation(), b.rotation())) > 1 - 1e-6f;
    }
};

TEST(CameraFollow, TheResetPutsTheCameraOnTheMenuAnchorAndBindsTheCar) {
    CameraRig r;
    EXPECT_EQ(r.follow->cameraNode.Get(), &r.camera->Object());
    // The rig is moved off first, taking the camera and anchors with it, so the poses are compared
    // in world space away from the origin.
    r.follow->GetTransform().SetPosition({7, 0, 7});
    r.follow->ResetUIBasedCameraSettings();
    EXPECT_TRUE(CameraRig::SamePose(*r.camera, *r.menu));
    EXPECT_EQ(r.follow->playerCar.Get(), &r.car->Object());
    r.Frames(1);
    const eng::Vec3 drawn = eng::PhysicsSystem::Of(r.engine)
                                .PresentationPose(r.car->Object(), r.engine.StepInterpolation())
                                .position;
    EXPECT_NEAR(eng::Distance(r.follow->GetTransform().position(), drawn), 0, 1e-4);
}

TEST(CameraFollow, TheFlyInEndsExactlyOnThePlayAnchor) {
    struct Case {
        const char* name;
        int starts;
        bool fromNearby;
    };
    const Case cases[] = {{"one fly-in from the menu view", 1, false},
                          {"Play pressed twice", 2, false},
                          {"started within 0.1 of the anchor", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig r;
        r.follow->ResetUIBasedCameraSettings();
        // Starting 0.05 from the anchor, the camera has to be exactly on it after a single frame.
        if (c.fromNearby) r.camera->SetPosition(r.play->position() + eng::Vec3(0.05f, 0, 0));
        for (int i = 0; i < c.starts; ++i) {
            r.follow->MoveCameraUIToGamePosition();
            r.Frames(1);
        }
        if (c.fromNearby) {
            EXPECT_TRUE(CameraRig::SamePose(*r.camera, *r.play));
            continue;
        }
        // One or two frames into a fly-in from the menu the camera must still be on its way, which
        // rules out a plain jump.
        EXPECT_FALSE(CameraRig::SamePose(*r.camera, *r.play));
        // The limit is ten seconds. The anchors are about 19.9 apart, and closing 1/24 of the rest
        // per frame gets below SamePose's 1e-4 in about 290 frames, well under the 600 allowed.
        for (int i = 0; i < 10 * 60 && !CameraRig::SamePose(*r.camera, *r.play); ++i) r.Frames(1);
        EXPECT_TRUE(CameraRig::SamePose(*r.camera, *r.play));
        // Half a second more shows that nothing, such as the earlier of two fly-ins, pulls the
        // camera off again.
        r.Frames(30);
        EXPECT_TRUE(CameraRig::SamePose(*r.camera, *r.play));
    }
}

// Each frame of the fly-in closes 2.5 x frame time of the way to the play anchor and turns
// 3 x frame time of the angle still left.
TEST(CameraFollow, TheFlyInClosesAFixedShareOfTheWayAndTheTurnEachFrame) {
    CameraRig r;
    r.follow->ResetUIBasedCameraSettings();
    r.Frames(1);
    auto angleLeft = [&] { return eng::QuatAngle(r.camera->rotation(), r.play->rotation()); };
    const float distance0 = eng::Distance(r.camera->position(), r.play->position());
    const float angle0 = angleLeft();
    // The angle is in degrees. With less than this to turn, the 0.05 tolerance below would hardly
    // tell one rate from another.
    ASSERT_GT(angle0, 20.0f);
    r.follow->MoveCameraUIToGamePosition();
    constexpr float dt = 1.0f / 60;
    for (int n = 1; n <= 10; ++n) {
        r.Frames(1, dt);
        SCOPED_TRACE(n);
        // At 1/60 s the distance is multiplied by 1 - 2.5/60 = 0.958 a frame and the angle by
        // 0.95, so after ten frames about 65 % of the way and 60 % of the turn are left.
        EXPECT_NEAR(eng::Distance(r.camera->position(), r.play->position()),
                    distance0 * std::pow(1 - 2.5f * dt, static_cast<float>(n)), 1e-3f);
        EXPECT_NEAR(angleLeft(), angle0 * std::pow(1 - 3 * dt, static_cast<float>(n)), 0.05f);
    }
}

TEST(CameraFollow, TheRigFollowsTheCarWhereItIsDrawnBetweenTwoSteps) {
    // Frames (1/60 s) and steps (1/50 s) beat against each other: a rig on the stepped pose would
    // jerk against the drawn car.
    CameraRig r;
    r.follow->ResetUIBasedCameraSettings();
    test::KnockoutFixture::Body(*r.car).SetVelocity({12, 0, 0});
    int between = 0;
    for (int i = 0; i < 12; ++i) {
        r.Frames(1);
        const float alpha = r.engine.StepInterpolation();
        const eng::Vec3 drawn =
            eng::PhysicsSystem::Of(r.engine).PresentationPose(r.car->Object(), alpha).position;
        EXPECT_NEAR(eng::Distance(r.follow->GetTransform().position(), drawn), 0, 1e-4);
        // At 12 units a second a step covers up to 0.24, so with alpha between 0.2 and 0.8 the
        // drawn car is about 0.05 or more from the stepped one. Nearer to a step the two poses
        // nearly agree and prove nothing.
        if (alpha > 0.2f && alpha < 0.8f) {
            ++between;
            EXPECT_GT(eng::Distance(drawn, r.car->GetTransform().position()), 0.02f);
        }
    }
    // A frame advances 5/6 of a step, so about half of the twelve frames fall in the checked
    // range. Without this count the loop could pass with no telling frame.
    EXPECT_GT(between, 2);
}

TEST(CameraFollow, TheRigStaysWhereTheCarDied) {
    CameraRig r;
    r.follow->ResetUIBasedCameraSettings();
    r.Frames(1);
    r.car->PlayerDied();
    const eng::Vec3 spot = r.follow->GetTransform().position();
    const eng::Vec3 offset = r.camera->position() - spot;
    eng::RigidBody& body = test::KnockoutFixture::Body(*r.car);
    // The body is moved well away, so a rig that still followed it would show at once.
    body.SetPosition(body.position() + eng::Vec3(10, 0, 4));
    r.Frames(5);
    // The comparison is exact, since a dead car must not shift the rig even slightly.
    EXPECT_EQ(r.follow->GetTransform().position(), spot);
    EXPECT_NEAR(eng::Distance(r.camera->position() - spot, offset), 0, 1e-5);

    // A car that is gone is not followed either, and nothing breaks.
    r.scene().Destroy(r.car->Object());
    r.Frames(3);
    EXPECT_EQ(r.follow->GetTransform().position(), spot);
}

TEST(CameraFollow, AShakeEndsWhereItBegan) {
    CameraRig r;
    r.follow->ResetUIBasedCameraSettings();
    r.follow->MoveCameraUIToGamePosition();
    // Eight seconds let the fly-in finish, so a later change of the local position comes from the
    // shake.
    r.Seconds(8);
    const eng::Vec3 before = r.camera->localPosition();
    r.follow->StartCameraShaking();
    r.Seconds(1);
    EXPECT_GT(eng::Distance(r.camera->localPosition(), before), 1e-3);
    r.Seconds(4.1);
    // The match is exact: the shake has to put the old position back, not merely fade out close to
    // it.
    EXPECT_EQ(r.camera->localPosition(), before);
}

}  // namespace
