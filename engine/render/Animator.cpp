/*
 * Chooses which named clip a node plays and leaves the playing to a ClipPlayer. Requests by name
 * are hashed, looked up in `states` and entered, which also tracks the animator for its advance
 * each frame; when a clip ends, Advance moves on to its `next`. `current` and the player point
 * into `states`, so that vector must not be altered while a state is in use.
 */
#include "engine/render/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace eng {

const AnimationClip* Animator::Find(int hash) const {
    for (const AnimationClip& s : states)
        if (NameHash(s.name) == hash) return &s;
    return nullptr;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    const int hash = NameHash(state);
    // Reported here because only this overload knows the name; setting lastUnknown keeps the
    // overload below from reporting it again.
    if (!Find(hash) && hash != lastUnknown) {
        lastUnknown = hash;
        Log::Engine("render",
                    "animator on '" + Object().Name() + "' has no state '" + std::string(state) + "'");
    }
    Play(hash, normalizedTime);
}

void Animator::Play(int stateHash, float normalizedTime) {
    const AnimationClip* s = Find(stateHash);
    if (!s) {
        if (stateHash != lastUnknown) {
            lastUnknown = stateHash;
            Log::Engine("render", "animator on '" + Object().Name() + "' has no state with hash " +
                                      std::to_string(stateHash));
        }
        return;
    }
    // A clip that has ended is still current, so a plain request does not replay it; that takes a
    // time of 0 or more.
    if (s == current && normalizedTime < 0) return;
    Enter(*s, normalizedTime < 0 ? 0 : normalizedTime);
}

void Animator::Enter(const AnimationClip& state, float normalizedTime) {
    current = &state;
    player.Start(state, *this);
    // Skips ahead by advancing: 0.5 of a 0.4 s clip is 0.2 s, whatever `speed` is. Reaching the
    // end this way calls the end event too.
    if (normalizedTime > 0) player.Advance(normalizedTime * state.duration, *this);
    Track();
}

const std::string& Animator::CurrentState() const {
    static const std::string none;
    return current ? current->name : none;
}

int Animator::CurrentStateHash() const {
    return current ? NameHash(current->name) : 0;
}

void Animator::OnEnable() {
    Track();
    // The default plays at most once, and not at all if a state was requested before. Enabling
    // again resumes the clip where it stopped, since OnDisable only untracks.
    if (!defaultPlayed && !current && !defaultState.empty()) {
        defaultPlayed = true;
        Play(defaultState);
    }
}

void Animator::OnDisable() {
    Untrack();
}

void Animator::Advance(float dt) {
    if (!player.Playing()) return;
    const AnimationClip* was = current;
    if (!player.Advance(dt * speed, *this)) return;
    // The end event may have started another state; otherwise follow the clip's `next`.
    if (current == was && !player.Playing() && !was->next.empty()) Play(was->next, 0);
}

namespace {
// Returns the first reference to a state that does not exist, or an empty text when all are fine.
// Empty names mean no default or no follower and pass.
std::string NamedStateProblem(const Animator& a) {
    auto holds = [&](const std::string& name) {
        for (const AnimationClip& s : a.states)
            if (s.name == name) return true;
        return false;
    };
    if (!a.defaultState.empty() && !holds(a.defaultState))
        return "expected \"defaultState\" to name one of its \"states\", \"" + a.defaultState +
               "\" is none of them";
    for (const AnimationClip& s : a.states)
        if (!s.next.empty() && !holds(s.next))
            return "expected the \"next\" of state \"" + s.name + "\" to name one of its \"states\", \"" +
                   s.next + "\" is none of them";
    return {};
}
}  // namespace

ENG_REGISTER_COMPONENT(Animator, [](TypeBuilder<Animator>& t) {
    t.Field("states", &Animator::states)
        .Field("defaultState", &Animator::defaultState)
        .Field("speed", &Animator::speed)
        .Check(NamedStateProblem);
});

}  // namespace eng
