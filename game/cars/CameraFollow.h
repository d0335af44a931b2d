// The game's camera: menu view, fly-in to the play view, following the human's car, shaking.
#pragma once
#include "engine/core/Component.h"

namespace kurvo {

class CameraFollow : public eng::Component {
    ENG_COMPONENT(CameraFollow)
public:
    static inline eng::Ref<CameraFollow> instance;
    static CameraFollow* Instance() { return instance.Get(); }

    void ResetUIBasedCameraSettings();
    void MoveCameraUIToGamePosition();
    void StartCameraShaking();
};

}  // namespace kurvo
