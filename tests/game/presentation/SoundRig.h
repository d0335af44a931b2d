// A game world for sound tests: the null audio output, the game state and a sound manager
// with its three sources and four short clips.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/presentation/SoundManager.h"
#include "game/state/GameManager.h"
#include "tests/support/Recorder.h"

namespace test {

inline std::shared_ptr<const eng::AudioClip> ToneClip(const std::string& name, double seconds) {
    return std::make_shared<const eng::AudioClip>(
        name, 1, std::vector<float>(static_cast<size_t>(seconds * eng::AudioClip::SAMPLE_RATE), 0.1f));
}

struct SoundRig {
    // Made first so that it outlives the engine that refers to it.
    eng::AudioSystem audio{eng::AudioBackend::Null};
    EngineFixture f;
    kurvo::GameManager* game = nullptr;
    kurvo::SoundManager* sound = nullptr;

    explicit SoundRig(bool sounds = true, bool music = true) {
        f.engine.AddSystem(audio);
        eng::Scene& scene = f.scene();
        game = &scene.CreateObject("GameManager").AddComponent<kurvo::GameManager>();
        game->isEnableSounds = sounds;
        game->isEnableMusic = music;
        game->isEnableVibrate = true;
        eng::GameObject& root = scene.CreateObject("SoundManager");
        auto source = [&](const char* name) {
            return &scene.CreateObject(name, &root.GetTransform()).AddComponent<eng::AudioSource>();
        };
        eng::AudioSource* track = source("Music");
        track->clip = ToneClip("Music", 8.0);
        track->loop = true;
        eng::AudioSource* as1 = source("Sound1");
        eng::AudioSource* as2 = source("Sound2");
        sound = &root.AddComponent<kurvo::SoundManager>();
        sound->gameMusicAS = track;
        sound->soundAS1 = as1;
        sound->soundAS2 = as2;
        sound->goClip = ToneClip("Go", 1.0);
        sound->buttonClickClip = ToneClip("Click", 0.1);
        sound->cheersClip = ToneClip("Cheers", 2.0);
        sound->carUnlockClip = ToneClip("Unlock", 1.0);
    }

    eng::AudioSource& Music() const { return *sound->gameMusicAS; }
    eng::AudioSource& Shared() const { return *sound->soundAS1; }
    eng::AudioSource& Clicks() const { return *sound->soundAS2; }

    // "play Go", "stop Go", ... in the order they happened since the last Mark.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        const auto& events = audio.Recorder()->Events();
        for (size_t i = mark; i < events.size(); ++i)
            out.push_back(std::string(eng::ToString(events[i].kind)) + " " + events[i].clipName);
        return out;
    }
    void Mark() { mark = audio.Recorder()->Events().size(); }
    size_t mark = 0;
};

}  // namespace test
