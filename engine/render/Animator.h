// Animation states: named clips played by name or by NameHash of the name. Asking for the state
// that is already current changes nothing, so callers may request a state every frame.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/AnimationClip.h"

namespace eng {

class Animator : public Component, public Animated {
    ENG_COMPONENT(Animator)
public:
    std::vector<AnimationClip> states;
    std::string defaultState;  // played when the animator is first enabled
    float speed = 1;

    // Starts the state unless it is already the current one; normalizedTime >= 0 restarts it
    // from there even then. An unknown name is reported once and ignored.
    void Play(std::string_view state, float normalizedTime = -1);
    void Play(int stateHash, float normalizedTime = -1);

    // The current state (also after a non-looping clip ended on it), or "" / 0.
    const std::string& CurrentState() const;
    int CurrentStateHash() const;
    bool IsPlaying() const { return player.Playing(); }
    float NormalizedTime() const { return player.NormalizedTime(); }

    void OnEnable() override;
    void OnDisable() override;
    void Advance(float dt) override;
    Component& Self() override { return *this; }

private:
    const AnimationClip* Find(int hash) const;
    void Enter(const AnimationClip& state, float normalizedTime);

    ClipPlayer player;
    const AnimationClip* current = nullptr;
    int lastUnknown = 0;
    bool defaultPlayed = false;
};

}  // namespace eng
