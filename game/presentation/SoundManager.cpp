/*
 * Plays the interface sounds and runs the background music, asking GameManager for the matching
 * setting at each call, so a changed setting counts from the next call on. The sound methods
 * differ only in the clip and source they hand to PlayOn, which does the checking and playing.
 * Between OnCreate and OnDestroy the humanWon event also sets off the cheers.
 */
#include "game/presentation/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflection.h"
#include "game/match/MatchEvents.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// Without a GameManager the sounds count as off.
bool SoundsOn() {
    const GameManager* game = GameManager::Instance();
    return game && game->IsEnableSounds();
}

}  // namespace

void SoundManager::PlayOn(const eng::Ref<eng::AudioSource>& source,
                          const std::shared_ptr<const eng::AudioClip>& clip) {
    // The setting is tested before the source is touched, so a call with sounds off leaves the
    // source's clip and playback as they were.
    if (!SoundsOn()) return;
    eng::AudioSource* s = source.Get();
    if (!s) return;
    s->clip = clip;
    s->Play();
}

void SoundManager::OnCreate() {
    instance = this;
    humanWonSubscription =
        MatchEvents::Listen(MatchEvents::Get().humanWon, *this, &SoundManager::PlayPublicCheersSound);
}

void SoundManager::OnDestroy() {
    MatchEvents::Get().humanWon.Unsubscribe(humanWonSubscription);
}

void SoundManager::PlayGoSound() {
    PlayOn(soundAS1, goClip);
}
void SoundManager::PlayPublicCheersSound() {
    PlayOn(soundAS1, cheersClip);
}
void SoundManager::PlayCarUnlockSound() {
    PlayOn(soundAS1, carUnlockClip);
}
void SoundManager::PlayButtonClickSound() {
    PlayOn(soundAS2, buttonClickClip);
}

void SoundManager::EnableGameMusic(bool flag) {
    const GameManager* game = GameManager::Instance();
    // A pause is ignored too once the setting is off, so a caller that switches music off must
    // pause it first.
    if (!game || !game->IsEnableMusic()) return;
    eng::AudioSource* music = gameMusicAS.Get();
    if (!music) return;
    if (!flag) {
        music->Pause();
    } else if (music->IsPaused()) {
        music->UnPause();
    } else if (!music->IsPlaying()) {
        music->Play();
    }
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::SoundManager, [](eng::TypeBuilder<kurvo::SoundManager>& t) {
    t.Field("gameMusicAS", &kurvo::SoundManager::gameMusicAS)
        .Field("soundAS1", &kurvo::SoundManager::soundAS1)
        .Field("soundAS2", &kurvo::SoundManager::soundAS2)
        .Field("goClip", &kurvo::SoundManager::goClip)
        .Field("buttonClickClip", &kurvo::SoundManager::buttonClickClip)
        .Field("cheersClip", &kurvo::SoundManager::cheersClip)
        .Field("carUnlockClip", &kurvo::SoundManager::carUnlockClip)
        .Op("PlayGoSound", &kurvo::SoundManager::PlayGoSound)
        .Op("PlayPublicCheersSound", &kurvo::SoundManager::PlayPublicCheersSound)
        .Op("PlayCarUnlockSound", &kurvo::SoundManager::PlayCarUnlockSound)
        .Op("PlayButtonClickSound", &kurvo::SoundManager::PlayButtonClickSound);
});
