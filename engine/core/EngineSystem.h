// A piece of the engine that plugs into the frame loop: physics, interface routing, animation,
// audio, rendering. Systems run in the order they were added, inside the phases of the loop.
#pragma once

namespace eng {

class Engine;
class GameObject;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnInput(Engine&) {}               // phase 1, after the input poll
    virtual void OnPhysicsStep(Engine&, float) {}  // phase 3, after the components' step hooks
    virtual void OnAnimate(Engine&) {}             // phase 6
    virtual void OnRender(Engine&, float) {}       // phase 8; the argument is the step interpolation
    virtual void OnEndFrame(Engine&) {}            // phase 9, after removals
    virtual void OnSceneCleared(Engine&) {}        // every object is gone (scene change)
};

}  // namespace eng
