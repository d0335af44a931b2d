#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "engine/audio/AudioMixer.h"

namespace eng {
namespace {

TEST(AudioClip, MadeInBackgroundIsWaitedForByTheVoiceNotTheMix) {
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    auto clip = AudioClip::MakeInBackground("Late", 1, 600, [released] {
        released.wait();
        return std::vector<float>(400, 0.5f);  // short: the rest is silence
    });
    EXPECT_FALSE(clip->Ready());
    EXPECT_EQ(clip->FrameCount(), 600u);
    EXPECT_EQ(clip->Name(), "Late");

    auto mixer = AudioMixer::Create();
    AudioVoice voice = mixer->CreateVoice();
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        go.set_value();
    });
    voice.SetClip(clip);  // blocks until the samples are there
    later.join();
    EXPECT_TRUE(clip->Ready());
    voice.Play();
    std::vector<float> out(2 * 600);
    mixer->Mix(out.data(), 600);
    EXPECT_FLOAT_EQ(out[2 * 300], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 500], 0.0f);
}

TEST(AudioClip, MakerThatFailsLeavesASilentClip) {
    testing::internal::CaptureStderr();
    auto clip = AudioClip::MakeInBackground(
        "Broken", 2, 10, []() -> std::vector<float> { throw std::runtime_error("no memory"); });
    EXPECT_EQ(clip->Peak(), 0.0f);
    EXPECT_EQ(clip->FrameCount(), 10u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[audio] Broken: could not be made (no memory), silent\n");
}

}  // namespace
}  // namespace eng
