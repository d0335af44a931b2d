/*
 * Checks clips whose samples come from a maker function that may run in the background. The clip
 * keeps them in 16 bits, and a caller that needs them waits until they are there. The tests hold
 * the maker back, let it throw or leave it for first use, then look at the result through the
 * clip, the mixer and the WAV writer. The making mode is static, so a test that changes it must
 * put it back.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/WavWriter.h"

namespace eng {
namespace {

TEST(AudioClip, MadeInBackgroundIsWaitedForByTheVoiceNotTheMix) {
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    // The closure holds a shared_future because that can be copied, which a plain future cannot.
    auto clip = AudioClip::MakeInBackground("Late", 1, 600, [released] {
        released.wait();
        return std::vector<float>(400, 0.5f);  // short: the rest is silence
    });
    EXPECT_FALSE(clip->Ready());
    EXPECT_EQ(clip->FrameCount(), 600u);
    EXPECT_EQ(clip->Name(), "Late");

    auto mixer = AudioMixer::Create();
    AudioVoice voice = mixer->CreateVoice();
    // The release must come from another thread: SetClip holds this one, so a set_value placed
    // after it would never be reached.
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
    // Left and right are interleaved, so frame 300 is at index 600, within the 400 made frames;
    // frame 500 lies in the padding.
    EXPECT_FLOAT_EQ(out[2 * 300], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 500], 0.0f);
}

TEST(AudioClip, MakerThatFailsLeavesASilentClip) {
    testing::internal::CaptureStderr();
    auto clip = AudioClip::MakeInBackground(
        "Broken", 2, 10, []() -> std::vector<float> { throw std::runtime_error("no memory"); });
    // Asking for the peak before the capture is read brings the making to its end, so the message
    // has been written by then.
    EXPECT_EQ(clip->Peak(), 0.0f);
    EXPECT_EQ(clip->FrameCount(), 10u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[audio] Broken: could not be made (no memory), silent\n");
}

std::shared_ptr<AudioClip> MadeNow(const std::vector<float>& pcm, int channels = 1) {
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    auto clip = AudioClip::MakeInBackground("Made", channels, frames, [pcm] { return pcm; });
    clip->Wait();
    return clip;
}

TEST(AudioClip, MadeInBackgroundKeepsSixteenBitSamples) {
    // Within half a step of the value; full scale and beyond are clamped to the range.
    const float step = 1.0f / AudioClip::PCM16_SCALE;
    const struct {
        float in, out, tolerance;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.0f},
        {-0.25f, -0.25f, 0.0f},
        {0.1f, 0.1f, step / 2},
        {-0.3333f, -0.3333f, step / 2},
        {1.0f, 1.0f - step, 0.0f},
        {-1.0f, -1.0f, 0.0f},
        {1.7f, 1.0f - step, 0.0f},
        {-4.0f, -1.0f, 0.0f},
    };
    std::vector<float> pcm;
    for (const auto& c : cases) pcm.push_back(c.in);
    auto clip = MadeNow(pcm);
    ASSERT_NE(clip->Pcm16(), nullptr);
    EXPECT_EQ(clip->Samples(), nullptr);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(clip->Sample(i, 0), cases[i].out, cases[i].tolerance + 1e-9f) << "in " << cases[i].in;
    // The peak comes from the negative side, which reaches -1 exactly; the positive side stops one
    // step short of 1.
    EXPECT_FLOAT_EQ(clip->Peak(), 1.0f);
}

TEST(AudioClip, SixteenBitClipMixesAndWritesLikeItsFloats) {
    // A stereo ramp, left rising and right falling, played at half speed through the mixer.
    std::vector<float> pcm;
    for (int i = 0; i < 64; ++i) pcm.insert(pcm.end(), {i / 64.0f, -i / 128.0f});
    auto compact = MadeNow(pcm, 2);
    auto exact = std::make_shared<const AudioClip>("Exact", 2, pcm);
    EXPECT_NEAR(compact->Rms(), exact->Rms(), 1e-4f);
    std::vector<float> heard[2];
    int k = 0;
    for (const std::shared_ptr<const AudioClip>& clip : {std::shared_ptr<const AudioClip>(compact), exact}) {
        auto mixer = AudioMixer::Create();
        AudioVoice voice = mixer->CreateVoice();
        voice.SetClip(clip);
        // At half pitch every other output frame is a midpoint, so interpolation is compared too;
        // 100 frames cover only 50 of the clip's 64.
        voice.SetPitch(0.5f);
        voice.Play();
        heard[k].resize(2 * 100);
        mixer->Mix(heard[k].data(), 100);
        ++k;
    }
    for (size_t i = 0; i < heard[0].size(); ++i)
        ASSERT_NEAR(heard[0][i], heard[1][i], 1.0f / AudioClip::PCM16_SCALE) << "sample " << i;
    // Frame 90 reads the ramp at 45 of 64, about 0.70. Without this, two silent mixes would pass
    // as equal.
    EXPECT_GT(heard[0][2 * 90], 0.6f) << "the left ramp has risen";

    // Both kinds write the same 16-bit file.
    const auto folder = std::filesystem::temp_directory_path();
    const auto a = folder / "kurvo_clip_compact.wav", b = folder / "kurvo_clip_exact.wav";
    ASSERT_EQ(WriteWav(*compact, a), "");
    ASSERT_EQ(WriteWav(*exact, b), "");
    const auto bytes = [](const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A 44-byte header plus 128 samples of 2 bytes makes 300 bytes.
    EXPECT_EQ(bytes(a).size(), 44u + pcm.size() * 2);
    EXPECT_EQ(bytes(a), bytes(b));
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

TEST(AudioClip, AClipLeftForFirstUseIsMadeOnlyWhenItsSamplesAreAskedFor) {
    struct Restore {
        ~Restore() { AudioClip::SetMaking(AudioClip::Making::AtOnce); }
    } restore;
    std::atomic<int> runs{0};
    auto make = [&runs] {
        ++runs;
        return std::vector<float>(100, 0.25f);
    };
    AudioClip::SetMaking(AudioClip::Making::OnFirstUse);
    { auto unused = AudioClip::MakeInBackground("unused", 1, 100, make); }
    EXPECT_EQ(runs, 0);  // gone without ever being made
    auto later = AudioClip::MakeInBackground("later", 1, 100, make);
    // Gives a making that was wrongly started in the background time to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(later->Ready());
    EXPECT_EQ(runs, 0);
    EXPECT_NEAR(later->Sample(10, 0), 0.25f, 1e-4f);
    EXPECT_TRUE(later->Ready());
    EXPECT_EQ(runs, 1);

    AudioClip::SetMaking(AudioClip::Making::AtOnce);
    auto now = AudioClip::MakeInBackground("now", 1, 100, make);
    // Polls Ready for about a second at least, because Ready does not start the making; calling
    // Sample here would wait for it and prove nothing.
    for (int i = 0; i < 500 && !now->Ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(now->Ready());  // made without being asked
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace eng
