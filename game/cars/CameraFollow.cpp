#include "game/cars/CameraFollow.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/match/MatchEvents.h"
#include "game/match/MatchTrace.h"

namespace kurvo {

namespace {

constexpr float SHAKE_DURATION = 5.0f;
constexpr float SHAKE_STRENGTH = 0.75f;
constexpr int SHAKE_VIBRATO = 3;
constexpr float SHAKE_RANDOMNESS = 90.0f;

}  // namespace

void CameraFollow::OnCreate() {
    instance = this;
    // The ground shakes as the track starts to sink.
    holeSubscription =
        MatchEvents::Listen(MatchEvents::Get().holeOpening, *this, &CameraFollow::StartCameraShaking);
    if (cameraNode) return;
    if (auto* camera = Object().GetComponentInChildren<eng::Camera>(true))
        cameraNode = camera->Object();
    else if (eng::Camera* main = eng::Camera::Main())
        cameraNode = main->Object();
}

void CameraFollow::OnDestroy() {
    MatchEvents::Get().holeOpening.Unsubscribe(holeSubscription);
}

void CameraFollow::ResetUIBasedCameraSettings() {
    GetTransform().SetPosition(eng::Vec3(0));
    // A shake of the match left behind would keep putting the camera back where it shook.
    if (eng::GameObject* camera = cameraNode.Get())
        eng::Tweens(eng::Engine::Current()).KillAll(camera->GetTransform());
    if (eng::GameObject* camera = cameraNode.Get(); camera && startGameCameraPosition) {
        const eng::Transform& anchor = startGameCameraPosition->GetTransform();
        camera->GetTransform().SetPositionAndRotation(anchor.position(), anchor.rotation());
    }
    PlayerCarController* human = PlayerCarController::Instance();
    playerCar = human ? &human->Object() : nullptr;
    playerCarMovement = human ? human->carMovement : eng::Ref<PlayerCarMovement>();
}

// Every call starts its own fly-in; two running at once head for the same anchor.
void CameraFollow::MoveCameraUIToGamePosition() {
    StartRoutine(FlyIn());
}

eng::Routine CameraFollow::FlyIn() {
    co_await eng::NextFrame{};
    for (;;) {
        eng::GameObject* camera = cameraNode.Get();
        eng::GameObject* anchorObject = gamePlayCameraPosition.Get();
        if (!camera || !anchorObject) co_return;
        eng::Transform& c = camera->GetTransform();
        const eng::Transform& anchor = anchorObject->GetTransform();
        const float dt = eng::Time().deltaTime;
        c.SetPosition(eng::Lerp(c.position(), anchor.position(), FLY_IN_MOVE_RATE * dt));
        c.SetRotation(eng::Slerp(c.rotation(), anchor.rotation(), FLY_IN_TURN_RATE * dt));
        if (eng::Distance(anchor.position(), c.position()) <= FLY_IN_SNAP_DISTANCE) {
            c.SetPositionAndRotation(anchor.position(), anchor.rotation());
            co_return;
        }
        co_await eng::NextFrame{};
    }
}

// After every frame's updates, so the rig sees where the car got to in this frame. The rig
// never turns: the view keeps its heading whatever the car does.
void CameraFollow::OnLateFrame() {
    eng::GameObject* car = playerCar.Get();
    PlayerCarMovement* movement = playerCarMovement.Get();
    if (!car || !movement || movement->isDead) {
        NoteFollowedCar(nullptr);
        return;
    }
    NoteFollowedCar(car);
    // Where the car is drawn this frame, between its last two steps: following the stepped pose
    // would jerk the view at the beat of the steps against the frames.
    eng::Engine& engine = eng::Engine::Current();
    GetTransform().SetPosition(
        eng::PhysicsSystem::Of(engine).PresentationPose(*car, engine.StepInterpolation()).position);
}

void CameraFollow::NoteFollowedCar(eng::GameObject* car) {
    if (followedCar.Get() == car && (car || !followedAny)) return;
    followedCar = car;
    followedAny = car != nullptr;
    MatchEvent("camera", [&] {
        return nlohmann::json{{"car", car ? nlohmann::json(car->Name()) : nlohmann::json()}};
    });
}

void CameraFollow::StartCameraShaking() {
    eng::GameObject* camera = cameraNode.Get();
    if (!camera) return;
    eng::Tweens(eng::Engine::Current())
        .ShakePosition(camera->GetTransform(), {.duration = SHAKE_DURATION,
                                                .strength = eng::Vec3(SHAKE_STRENGTH),
                                                .vibrato = SHAKE_VIBRATO,
                                                .randomness = SHAKE_RANDOMNESS});
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::CameraFollow, [](eng::TypeBuilder<kurvo::CameraFollow>& t) {
    using C = kurvo::CameraFollow;
    t.Field("cameraNode", &C::cameraNode)
        .Field("gamePlayCameraPosition", &C::gamePlayCameraPosition)
        .Field("startGameCameraPosition", &C::startGameCameraPosition)
        .Op("ResetUIBasedCameraSettings", &C::ResetUIBasedCameraSettings)
        .Op("MoveCameraUIToGamePosition", &C::MoveCameraUIToGamePosition)
        .Op("StartCameraShaking", &C::StartCameraShaking);
});
