// The interface sounds and the background music, each gated by its setting in the game state.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {
class AudioClip;
class AudioSource;
}  // namespace eng

namespace kurvo {

class SoundManager : public eng::Component {
    ENG_COMPONENT(SoundManager)
public:
    static inline eng::Ref<SoundManager> instance;
    static SoundManager* Instance() { return instance.Get(); }

    eng::Ref<eng::AudioSource> gameMusicAS;
    // The go, cheers and unlock sounds share this source: starting one cuts off the others.
    eng::Ref<eng::AudioSource> soundAS1;
    // Clicks have a source of their own so that they never cut those off.
    eng::Ref<eng::AudioSource> soundAS2;
    std::shared_ptr<const eng::AudioClip> goClip;
    std::shared_ptr<const eng::AudioClip> buttonClickClip;
    std::shared_ptr<const eng::AudioClip> cheersClip;
    std::shared_ptr<const eng::AudioClip> carUnlockClip;

    // Cheers when the human's car wins.
    void OnCreate() override;
    void OnDestroy() override;

    void PlayGoSound();
    void PlayPublicCheersSound();
    void PlayCarUnlockSound();
    void PlayButtonClickSound();
    // With music on: true plays the music (resuming where it paused), false pauses it.
    // With music off nothing happens at all.
    void EnableGameMusic(bool flag);

    // The click every button and switch handler starts with; silent when there is no manager.
    static void ButtonClick() {
        if (SoundManager* s = Instance()) s->PlayButtonClickSound();
    }
    static void GameMusic(bool flag) {
        if (SoundManager* s = Instance()) s->EnableGameMusic(flag);
    }

private:
    int humanWonSubscription = 0;
    static void PlayOn(const eng::Ref<eng::AudioSource>& source,
                       const std::shared_ptr<const eng::AudioClip>& clip);
};

}  // namespace kurvo
