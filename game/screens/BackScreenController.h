// Watches the device's back key (Escape on the desktop) and opens the quit dialog.
#pragma once
#include "engine/core/Component.h"

namespace kurvo {

class BackScreenController : public eng::Component {
    ENG_COMPONENT(BackScreenController)
public:
    void OnStart() override;
    // Runs on every rendered frame, also while the clock is frozen.
    void OnFrame() override;
};

}  // namespace kurvo
