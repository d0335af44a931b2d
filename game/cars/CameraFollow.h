// The game's camera: menu view, fly-in to the play view, following the human's car, shaking.
// It sits on the camera rig; the camera and both view anchors are children of the rig, so the
// view and the play anchor travel with the car.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace kurvo {

class PlayerCarMovement;

class CameraFollow : public eng::Component {
    ENG_COMPONENT(CameraFollow)
public:
    static inline eng::Ref<CameraFollow> instance;
    static CameraFollow* Instance() { return instance.Get(); }

    // The main camera's node; when the template leaves it unset, the first camera below the rig.
    eng::Ref<eng::GameObject> cameraNode;
    eng::Ref<eng::GameObject> playerCar;
    eng::Ref<PlayerCarMovement> playerCarMovement;
    eng::Ref<eng::GameObject> gamePlayCameraPosition;
    eng::Ref<eng::GameObject> startGameCameraPosition;

    static constexpr float FLY_IN_MOVE_RATE = 2.5f;
    static constexpr float FLY_IN_TURN_RATE = 3.0f;
    static constexpr float FLY_IN_SNAP_DISTANCE = 0.1f;

    void OnCreate() override;
    void OnDestroy() override;
    void OnLateFrame() override;

    void ResetUIBasedCameraSettings();
    void MoveCameraUIToGamePosition();
    void StartCameraShaking();

private:
    eng::Routine FlyIn();
    // Writes a "camera" trace event when the car the rig follows changes (none while no live
    // car is bound).
    void NoteFollowedCar(eng::GameObject* car);

    eng::Ref<eng::GameObject> followedCar;
    bool followedAny = false;
    int holeSubscription = 0;
};

}  // namespace kurvo
