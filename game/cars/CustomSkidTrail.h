// Removes a skid mark once it has been placed under the holder of detached skid marks.
#pragma once
#include "engine/core/Component.h"

namespace kurvo {

class CustomSkidTrail : public eng::Component {
    ENG_COMPONENT(CustomSkidTrail)
public:
    float elapsedTime = 0;
    bool isDestroyed = false;
    static constexpr float DETACH_CHECK_TIME = 0.5f;
    static constexpr const char* SKID_TRAIL_DETACHED_PARENT = "SkidTrailsDetachedParent";

    void OnFrame() override;
};

}  // namespace kurvo
