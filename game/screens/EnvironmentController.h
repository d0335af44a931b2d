// Marks the root of the current round's scenery, so the panel switcher can find it to destroy it.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace kurvo {

class EnvironmentController : public eng::Component {
    ENG_COMPONENT(EnvironmentController)
public:
    static inline eng::Ref<EnvironmentController> instance;
    static EnvironmentController* Instance() { return instance.Get(); }

    void OnCreate() override { instance = this; }
};

}  // namespace kurvo
