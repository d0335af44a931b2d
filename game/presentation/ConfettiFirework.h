// A short-lived firework effect: removes its object after its life time and plays one random
// firework sound when sound effects are on.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace eng {
class AudioClip;
}

namespace kurvo {

class ConfettiFirework : public eng::Component {
    ENG_COMPONENT(ConfettiFirework)
public:
    float removeAfterTime = 1.0f;
    std::vector<std::shared_ptr<const eng::AudioClip>> fireworkClips;

    void OnStart() override;
};

}  // namespace kurvo
