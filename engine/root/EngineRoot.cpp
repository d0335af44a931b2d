// The composition root: the engine is made here with the systems every engine runs, so that the
// floors under this one need not know each other. A run's own systems (physics, interface,
// audio, rendering) are added by the program that puts the run together.
#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

namespace eng {

Engine::Engine() : scene(std::make_unique<Scene>(*this)) {
    Begin();
    // First of the systems, so that in the animate phase tweens run before animation states.
    GetOrAddSystem<TweenSystem>();
}

}  // namespace eng
