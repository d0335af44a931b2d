// Short procedural clips for animation states and legacy animations, defined in templates:
//
//   {"name": "Spawn", "clip": "scale", "duration": 0.3, "from": 0, "to": 1, "ease": "easeOut", "next":
//   "Move"}
//   {"name": "Move", "clip": "bob", "duration": 0.4, "amplitude": 0.03, "loop": true}
//   {"name": "FlashFadeOutAnim", "clip": "fade", "duration": 0.3, "fromAlpha": 1, "toAlpha": 0,
//    "endEvent": "OnFadeOutAnimationComplete"}
//
// A scale clip multiplies the node's own scale (as it was when its first clip started) and, cut
// short by another clip, leaves the node at its end value (a looping one at the node's own scale); a bob
// adds a lift to its position, a fade sets the alpha of the first component on the node with a
// colour field named `property` ("color").
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

enum class ClipKind { Scale, Bob, Fade };
enum class ClipEase { Linear, EaseIn, EaseOut, EaseInOut };

struct AnimationClip {
    std::string name;
    ClipKind kind = ClipKind::Scale;
    float duration = 0.25f;
    bool loop = false;
    ClipEase ease = ClipEase::Linear;
    Vec3 from{1};
    Vec3 to{1};
    float amplitude = 0.1f;  // bob: height in units, one up-and-down per duration
    float fromAlpha = 1;
    float toAlpha = 0;
    std::string property = "color";
    std::string endEvent;  // operation called on the node's components at the end (each cycle of a loop)
    std::string next;      // animation states only: the state that follows a clip that ended
};

// Plays one clip on one node: remembers the node's pose when it starts, writes the clip's value
// each advance, and calls the end event. Shared by Animator and LegacyAnimation.
class ClipPlayer {
public:
    void Start(const AnimationClip& clip, Component& owner);
    void Stop() { clip = nullptr; }
    bool Playing() const { return clip != nullptr; }
    const AnimationClip* Clip() const { return clip; }
    float NormalizedTime() const;
    // Advances by dt seconds; returns true when a non-looping clip ended during this call (its
    // end event has then been called and the player has stopped).
    bool Advance(float dt, Component& owner);

private:
    void Apply(float t, Component& owner);
    const AnimationClip* clip = nullptr;
    float elapsed = 0;
    Vec3 baseScale{1};  // the node's own scale when the first clip started
    bool baseCaptured = false;
    float bobOffset = 0;  // lift currently added by a bob
    bool warnedNoColor = false;
};

// Calls `op` on every component of the node that has it; says so when none has.
void CallAnimationEvent(GameObject& node, const std::string& op);

// Advances every playing animator and legacy animation in phase 6 of the frame.
class Animated {
public:
    virtual ~Animated();
    virtual void Advance(float dt) = 0;
    virtual Component& Self() = 0;

protected:
    void Track();  // idempotent
    void Untrack();
};

}  // namespace eng
