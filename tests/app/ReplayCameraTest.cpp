// The replay's camera on a rig like the scene's (the camera stands off the rig, which sits on the
// human's car) with the human and two rivals in play: following a car puts it where the game's
// camera shows the human, C goes round every car still in play, and the free camera starts from
// the view drawn and flies from there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/ReplayCamera.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraView.h"
#include "game/cars/CameraFollow.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using kurvo::ReplayCamera;

struct WatchedMatch : test::CarFixture {
    static constexpr glm::vec2 SCREEN{1280, 720};
    kurvo::CameraFollow* follow = nullptr;
    std::vector<eng::GameObject*> cars;  // the human's first

    WatchedMatch() {
        eng::GameObject& rig = scene().CreateObject("CameraRig");
        eng::GameObject& cam = scene().CreateObject("Main Camera", &rig.GetTransform());
        cam.AddComponent<eng::Camera>();
        cam.GetTransform().SetLocalPosition({0, 12, -10});
        cam.GetTransform().SetLocalRotation(eng::Euler(50, 0, 0));
        follow = &rig.AddComponent<kurvo::CameraFollow>();
        kurvo::PlayerCarMovement& human = Human(0, {5, 0.75f, -3});
        cars = {&human.Object(), &Rival(1, {-20, 0.75f, 15}).Object(), &Rival(2, {25, 0.75f, 30}).Object()};
        follow->playerCar = human.Object();
        follow->playerCarMovement = &human;
        Frames(2);  // the cars join the match as they start
        EXPECT_EQ(ReplayCamera::CarsInPlay(), cars);
    }
    eng::CameraView GameView() const { return eng::Camera::Main()->View(); }
    eng::Vec3 At(const eng::GameObject& car) {
        return eng::PhysicsSystem::Of(engine).PresentationPose(car, engine.StepInterpolation()).position;
    }
    eng::CameraView Drawn(ReplayCamera& camera) {
        eng::CameraView view = GameView();
        camera.Apply(engine, view);
        return view;
    }
    static glm::vec2 OnScreen(const eng::CameraView& view, eng::Vec3 world) {
        const auto p = eng::WorldToScreen(view, SCREEN, world);
        EXPECT_TRUE(p.has_value());
        return p ? glm::vec2(*p) : glm::vec2(-1e6f);
    }
};

TEST(ReplayCamera, AFollowedCarSitsWhereTheGameCameraShowsTheHumanAndStaysThereAsItDrives) {
    WatchedMatch m;
    ReplayCamera camera;
    const glm::vec2 human = WatchedMatch::OnScreen(m.GameView(), m.At(*m.cars[0]));
    for (size_t n = 1; n <= m.cars.size(); ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        ASSERT_TRUE(camera.Follow(n));
        eng::GameObject& car = *m.cars[n - 1];
        car.GetComponent<eng::RigidBody>()->SetVelocity({3, 0, 4});
        for (int frame = 0; frame < 30; ++frame) {
            m.Frames(1);
            const eng::CameraView view = m.Drawn(camera);
            EXPECT_LT(glm::distance(WatchedMatch::OnScreen(view, m.At(car)), human), 1.0f)
                << "frame " << frame;
            EXPECT_GT(std::abs(glm::dot(view.rotation, m.GameView().rotation)), 1 - 1e-6f)
                << "the game's heading";
        }
        if (n > 1) {
            EXPECT_GT(eng::Distance(m.At(car), m.At(*m.cars[0])), 10.0f) << "the cars stand apart";
        }
    }
    EXPECT_FALSE(camera.Follow(0));
    EXPECT_FALSE(camera.Follow(m.cars.size() + 1));
    camera.UseGame();
    const eng::CameraView game = m.Drawn(camera);
    EXPECT_EQ(game.position, m.GameView().position) << "the game's own camera is drawn as it is";
}

TEST(ReplayCamera, CGoesRoundTheCarsStillInPlayThenTheFreeCameraAndBack) {
    WatchedMatch m;
    ReplayCamera camera;
    m.cars[1]->GetComponent<kurvo::CarMovement>()->isDead = true;  // knocked out: not offered
    const std::string human = "your car", rival = m.cars[2]->Name();
    const std::string labels[] = {"following " + human + " (1 of 2)", "following " + rival + " (2 of 2)",
                                  "free camera", "game camera", "following " + human + " (1 of 2)"};
    for (const std::string& label : labels) {
        camera.OnKeyDown("C");
        EXPECT_EQ(camera.Label(), label);
        m.Drawn(camera);
    }
    // The car followed leaves the match: the game's camera takes over.
    ASSERT_TRUE(camera.OnKeyDown("2"));
    EXPECT_EQ(camera.Followed(), m.cars[2]);
    m.scene().Destroy(*m.cars[2]);
    m.Frames(1);
    const eng::CameraView view = m.Drawn(camera);
    EXPECT_EQ(camera.GetMode(), ReplayCamera::Mode::Game);
    EXPECT_EQ(view.position, m.GameView().position);
    EXPECT_FALSE(camera.OnKeyDown("Space")) << "the player's own keys are left to it";
}

TEST(ReplayCamera, TheFreeCameraStartsFromTheViewDrawnAndFliesByKeysDragAndWheel) {
    WatchedMatch m;
    ReplayCamera camera;
    camera.Follow(2);
    const eng::CameraView followed = m.Drawn(camera);
    camera.OnKeyDown("W");  // held
    EXPECT_EQ(camera.GetMode(), ReplayCamera::Mode::Free);
    const eng::CameraView start = m.Drawn(camera);
    EXPECT_LT(eng::Distance(start.position, followed.position), 1e-4f);
    EXPECT_LT(eng::Distance(start.Forward(), followed.Forward()), 1e-4f) << "no jump on the way in";

    // Forward over the ground for a second of watching time, whatever the game does meanwhile.
    const eng::Vec3 ahead = glm::normalize(eng::Vec3(start.Forward().x, 0, start.Forward().z));
    camera.Update(1.0f);
    m.Frames(10);
    eng::CameraView view = m.Drawn(camera);
    EXPECT_LT(eng::Distance(view.position, start.position + ahead * ReplayCamera::MOVE_SPEED), 1e-3f);
    camera.OnKeyUp("W");
    camera.Update(1.0f);
    EXPECT_EQ(m.Drawn(camera).position, view.position) << "let go, it stands";

    // The wheel moves along the view; a half turn by Q faces the other way.
    const eng::Vec3 before = view.position;
    camera.Wheel(2);
    view = m.Drawn(camera);
    EXPECT_LT(eng::Distance(view.position, before + start.Forward() * (2 * ReplayCamera::WHEEL_STEP)), 1e-3f);
    camera.OnKeyDown("Q");
    camera.Update(180.0f / ReplayCamera::TURN_SPEED);
    camera.OnKeyUp("Q");
    view = m.Drawn(camera);
    EXPECT_LT(glm::distance(glm::vec2(view.Forward().x, view.Forward().z),
                            -glm::vec2(start.Forward().x, start.Forward().z)),
              1e-3f);
    // Dragging right and down: the ground follows the pointer, so the view goes left and forward.
    const eng::Vec3 turned = view.position, across = view.Right();
    const eng::Vec3 onwards = glm::normalize(eng::Vec3(view.Forward().x, 0, view.Forward().z));
    camera.Drag(100, 40);
    const eng::Vec3 moved = m.Drawn(camera).position - turned;
    EXPECT_NEAR(glm::dot(moved, across), -100 * ReplayCamera::DRAG_SCALE, 1e-3);
    EXPECT_NEAR(glm::dot(moved, onwards), 40 * ReplayCamera::DRAG_SCALE, 1e-3);
    EXPECT_NEAR(moved.y, 0, 1e-4);
}

}  // namespace
