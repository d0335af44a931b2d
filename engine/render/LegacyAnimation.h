// A player of named clips, each played from its start on request (the black flash's fade).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/AnimationClip.h"

namespace eng {

class LegacyAnimation : public Component, public Animated {
    ENG_COMPONENT(LegacyAnimation)
public:
    std::vector<AnimationClip> clips;
    std::string clip;                // the clip Play() and playAutomatically use
    bool playAutomatically = false;  // play `clip` whenever the node is enabled

    // Plays the clip from its start, also when it is playing already; false for an unknown name.
    bool Play(std::string_view name);
    bool Play() { return Play(clip); }
    void Stop() { player.Stop(); }
    bool IsPlaying() const { return player.Playing(); }
    bool IsPlaying(std::string_view name) const;

    void OnEnable() override;
    void OnDisable() override;
    void Advance(float dt) override;
    Component& Self() override { return *this; }

private:
    ClipPlayer player;
};

}  // namespace eng
