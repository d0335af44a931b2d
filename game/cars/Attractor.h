// Pulls every car inside its trigger volume towards its body, like gravity.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {
class RigidBody;
}

namespace kurvo {

class Attractor : public eng::Component {
    ENG_COMPONENT(Attractor)
public:
    float power = 5;
    static constexpr float G = 6.674f;
    eng::Ref<eng::RigidBody> body;

    void OnCreate() override;
    void OnTriggerStay(eng::Collider& other) override;
};

}  // namespace kurvo
