// The desktop's frame loop: frames one after the other, paced by the window's Present.
#include "engine/render/WindowedRunner.h"

namespace eng {

int WindowedRunner::Run() {
    BeginRun();
    while (Step()) {
    }
    return FinishRun();
}

}  // namespace eng
