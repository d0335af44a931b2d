// With a trace: four times a second, the human car's heading (and whether it is out), the pointer and the
// frame rate (kind "probe"), so that a browser test can see steering turn the car and read the speed.
#pragma once
#include "engine/core/EngineSystem.h"

namespace kurvo {

class WebTraceProbe : public eng::EngineSystem {
public:
    void OnEndFrame(eng::Engine& engine) override;

private:
    double windowStart = 0;  // milliseconds of the browser's clock
    int frames = 0;
};

}  // namespace kurvo
