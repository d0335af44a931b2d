/*
 * Gives a confetti burst a limited life and, when sounds are on, a firework sound picked at random
 * as it starts.
 */
#include "game/presentation/ConfettiFirework.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "game/state/GameManager.h"

namespace kurvo {

void ConfettiFirework::OnStart() {
    // Scheduled before the early returns, so a silent burst is removed too.
    GetScene().Destroy(Object(), removeAfterTime);
    eng::AudioSource* source = GetComponent<eng::AudioSource>();
    if (!source) return;
    const GameManager* game = GameManager::Instance();
    // A missing game manager counts as sounds off.
    if (!game || !game->IsEnableSounds()) {
        source->SetEnabled(false);
        return;
    }
    // An empty list has no index to pick, so the source is left as it is.
    if (fireworkClips.empty()) return;
    const int pick = eng::Engine::Current().random.Range(0, static_cast<int>(fireworkClips.size()));
    source->clip = fireworkClips[static_cast<size_t>(pick)];
    source->Play();
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::ConfettiFirework, [](eng::TypeBuilder<kurvo::ConfettiFirework>& t) {
    t.Field("removeAfterTime", &kurvo::ConfettiFirework::removeAfterTime, eng::Within{0, 60})
        .Field("fireworkClips", &kurvo::ConfettiFirework::fireworkClips);
});
