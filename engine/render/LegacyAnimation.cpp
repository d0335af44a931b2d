/*
 * Starts clips by name on one shared player and ties that player to the component's enabled state.
 * Enabling tracks the component and may start its default clip; Advance() then moves the player
 * on, and disabling stops and untracks it.
 */
#include "engine/render/LegacyAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace eng {

// The first clip with the name wins. An unknown name is logged and leaves whatever is playing
// untouched.
bool LegacyAnimation::Play(std::string_view name) {
    for (const AnimationClip& c : clips)
        if (c.name == name) {
            player.Start(c, *this);
            Track();
            return true;
        }
    Log::Engine("render", "animation on '" + Object().Name() + "' has no clip '" + std::string(name) + "'");
    return false;
}

bool LegacyAnimation::IsPlaying(std::string_view name) const {
    // Clip() is read only once something is known to be playing.
    return player.Playing() && player.Clip()->name == name;
}

void LegacyAnimation::OnEnable() {
    Track();
    if (playAutomatically && !clip.empty()) Play(clip);
}

// A node switched off stops its animation; its end event will not come.
void LegacyAnimation::OnDisable() {
    player.Stop();
    Untrack();
}

void LegacyAnimation::Advance(float dt) {
    player.Advance(dt, *this);
}

namespace {
std::string NamedClipProblem(const LegacyAnimation& a) {
    // An empty name is valid and means no default clip.
    if (a.clip.empty()) return {};
    for (const AnimationClip& c : a.clips)
        if (c.name == a.clip) return {};
    return "expected \"clip\" to name one of its \"clips\", \"" + a.clip + "\" is none of them";
}
}  // namespace

ENG_REGISTER_COMPONENT(LegacyAnimation, [](TypeBuilder<LegacyAnimation>& t) {
    t.Field("clips", &LegacyAnimation::clips)
        .Field("clip", &LegacyAnimation::clip)
        .Field("playAutomatically", &LegacyAnimation::playAutomatically)
        .Check(NamedClipProblem);
});

}  // namespace eng
