// Plays the real game headless on whatever progress a fuzz input left in the settings store:
// stored values are read where the game reads them (start-up, the main menu, the garage, the
// lobby and the match), so a value that gets past its check must be safe there too.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/Bot.h"
#include "app/GameSession.h"
#include "app/InputTape.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/prefs/KeyValueStore.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"

namespace fuzz {

// The splash, the main menu, the lobby and the first seconds of a match.
constexpr int GAME_FRAMES = 1200;

// Runs the game for `frames` frames on `store`, with `tape` (if any) at the wheel first and the
// bot after it. The data folder (not the one of `store`) takes the analytics and an unused
// settings file.
inline void PlayOnProgress(eng::KeyValueStore& store, const std::filesystem::path& dataFolder,
                           const kurvo::Tape* tape, int frames = GAME_FRAMES) {
    static const bool quiet = [] {
        eng::Log::SetEchoDebugToStderr(false);
        eng::AudioClip::SetMaking(eng::AudioClip::Making::OnFirstUse);
        return true;
    }();
    (void)quiet;
    eng::Engine engine;
    engine.headless = true;
    engine.random.Seed(7);
    eng::PlatformServices::Options options;
    options.dataFolder = dataFolder.string();
    options.headless = true;
    eng::PlatformServices platform(engine, options);
    kurvo::DataStorage::Use(store);
    {
        kurvo::GameSession session(engine, true);
        eng::ScriptedInput input;
        kurvo::Bot bot(engine, kurvo::Bot::Style::Bot, 7);
        bot.SetMatchLimit(1);
        static const kurvo::Tape none;
        kurvo::TapePlayer player(tape ? *tape : none);
        input.beforePoll = [&](eng::ScriptedInput& in) {
            if (tape && !player.Finished())
                player.Poll(in);
            else
                bot.Poll(in);
        };
        engine.SetInputSource(&input);
        session.Start();
        for (int i = 0; i < frames && !engine.QuitRequested(); ++i) engine.Frame(1.0f / 60.0f);
        engine.SetInputSource(nullptr);
    }
    kurvo::DataStorage::Detach();
}

}  // namespace fuzz
