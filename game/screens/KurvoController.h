// The bootstrap of the scene "Game": first-run coins, restored progress, and the round's objects.
#pragma once
#include "engine/core/Component.h"

namespace kurvo {

class KurvoController : public eng::Component {
    ENG_COMPONENT(KurvoController)
public:
    void OnCreate() override { DoInitialThings(); }
    // Runs once every object of the scene exists.
    void OnStart() override;
    void DoInitialThings();
};

}  // namespace kurvo
