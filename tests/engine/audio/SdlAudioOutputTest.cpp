#include "engine/audio/SdlAudioOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace eng {
namespace {

// Machines without a sound card (build servers, containers) must still run the game.
TEST(SdlAudioOutput, FallsBackToTheSilentDriverAndSaysSoOnce) {
    const char* was = std::getenv("SDL_AUDIODRIVER");
    const std::string previous = was ? was : "";
    auto restore = [&] {
        if (was)
            ::setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    };
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::shared_ptr<AudioMixer> mixer = AudioMixer::Create();
    testing::internal::CaptureStderr();
    {
        SdlAudioOutput output(mixer);
        std::string said = testing::internal::GetCapturedStderr();
        restore();
        EXPECT_TRUE(output.Silent());
        EXPECT_EQ(output.DriverName(), "dummy");
        EXPECT_EQ(said.rfind("[audio] no sound device (", 0), 0u) << said;
        EXPECT_NE(said.find("running silent\n"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;

        // The silent driver still pulls the mix, so sounds end as they would when heard.
        AudioVoice voice = mixer->CreateVoice();
        voice.SetClip(std::make_shared<const AudioClip>("Blip", 1, std::vector<float>(2205, 0.1f)));
        voice.Play();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (voice.IsPlaying() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(voice.IsPlaying());
    }
}

}  // namespace
}  // namespace eng
