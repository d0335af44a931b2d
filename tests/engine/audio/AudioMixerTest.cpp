#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include "engine/audio/NullAudioOutput.h"

namespace eng {
namespace {

constexpr int RATE = AudioClip::SAMPLE_RATE;

std::shared_ptr<const AudioClip> Constant(const std::string& name, double seconds, float value) {
    return std::make_shared<const AudioClip>(name, 1,
                                             std::vector<float>(static_cast<size_t>(seconds * RATE), value));
}

// A constant level after one silent sample, as real sounds start.
std::shared_ptr<const AudioClip> StartsSilent(double seconds, float value) {
    std::vector<float> pcm(static_cast<size_t>(seconds * RATE), value);
    pcm[0] = 0;
    return std::make_shared<const AudioClip>("soft", 1, std::move(pcm));
}

// Frames a glide (volume) or fade (cut) takes.
const size_t GLIDE = static_cast<size_t>(AudioMixer::VOLUME_GLIDE_SECONDS * RATE);

// Sample i holds i * scale, so a mixed value tells where in the clip it came from.
std::shared_ptr<const AudioClip> Ramp(size_t frames, float scale) {
    std::vector<float> pcm(frames);
    for (size_t i = 0; i < frames; ++i) pcm[i] = static_cast<float>(i) * scale;
    return std::make_shared<const AudioClip>("ramp", 1, std::move(pcm));
}

struct Headless {
    std::shared_ptr<AudioMixer> mixer = AudioMixer::Create();
    NullAudioOutput output{mixer};
};

std::string Kinds(const std::vector<AudioEvent>& events) {
    std::string out;
    for (const AudioEvent& e : events) out += (out.empty() ? "" : " ") + std::string(ToString(e.kind));
    return out;
}

struct ScriptCase {
    const char* script;  // words: play pause resume stop loop, or a number of seconds to advance
    bool playing;
    bool paused;
    double time;
    const char* events;
};

class VoiceScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(VoiceScript, EndsInExpectedState) {
    const ScriptCase& c = GetParam();
    Headless h;
    AudioVoice voice = h.mixer->CreateVoice();
    voice.SetClip(Constant("one_second", 1.0, 0.1f));
    std::istringstream words(c.script);
    std::string w;
    while (words >> w) {
        if (w == "play")
            voice.Play();
        else if (w == "pause")
            voice.Pause();
        else if (w == "resume")
            voice.Resume();
        else if (w == "stop")
            voice.Stop();
        else if (w == "loop")
            voice.SetLoop(true);
        else
            h.output.Update(std::stod(w));
    }
    EXPECT_EQ(voice.IsPlaying(), c.playing);
    EXPECT_EQ(voice.IsPaused(), c.paused);
    EXPECT_NEAR(voice.Time(), c.time, 1e-6);
    EXPECT_EQ(Kinds(h.output.Events()), c.events);
    for (const AudioEvent& e : h.output.Events()) EXPECT_EQ(e.clipName, "one_second");
}

INSTANTIATE_TEST_SUITE_P(
    Audio, VoiceScript,
    testing::Values(ScriptCase{"play 0.3 pause 0.5 resume 0.2", true, false, 0.5, "play pause resume"},
                    ScriptCase{"play 0.3 pause 5", false, true, 0.3, "play pause"},
                    ScriptCase{"play 0.4 play", true, false, 0.0, "play play"},
                    ScriptCase{"play 0.4 pause play 0.1", true, false, 0.1, "play pause play"},
                    ScriptCase{"play 0.4 stop resume 0.2", false, false, 0.0, "play stop"},
                    ScriptCase{"pause resume stop", false, false, 0.0, ""},
                    ScriptCase{"play 0.2 resume pause pause", false, true, 0.2, "play pause"},
                    ScriptCase{"play 0.6 0.6", false, false, 0.0, "play"},
                    ScriptCase{"loop play 0.6 0.65", true, false, 0.25, "play"},
                    ScriptCase{"play 0.6 0.6 resume 0.1", false, false, 0.0, "play"}));

TEST(AudioEvents, CarryTimeAndVoice) {
    Headless h;
    AudioVoice music = h.mixer->CreateVoice();
    AudioVoice click = h.mixer->CreateVoice();
    music.SetClip(Constant("music", 5, 0.1f));
    click.SetClip(Constant("click", 0.1, 0.1f));
    music.Play();
    h.output.Update(0.5);
    click.Play();
    h.output.Update(0.25);
    music.Pause();
    const std::vector<AudioEvent>& e = h.output.Events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].clipName, "click");
    EXPECT_EQ(e[1].voice, click.Id());
    EXPECT_NE(e[1].voice, e[0].voice);
    EXPECT_DOUBLE_EQ(e[1].time, 0.5);
    EXPECT_DOUBLE_EQ(e[2].time, 0.75);
}

struct PitchCase {
    float pitch;
    double seconds;  // how long a one-second clip lasts
};

class PitchDuration : public testing::TestWithParam<PitchCase> {};

// The headless clock and the device's pull must agree on when a clip ends.
TEST_P(PitchDuration, ClipLastsLengthOverPitch) {
    const PitchCase& c = GetParam();
    Headless h;
    AudioVoice voice = h.mixer->CreateVoice();
    voice.SetClip(Constant("c", 1.0, 0.1f));
    voice.SetPitch(c.pitch);
    voice.Play();
    h.output.Update(c.seconds - 0.01);
    EXPECT_TRUE(voice.IsPlaying());
    h.output.Update(0.02);
    EXPECT_FALSE(voice.IsPlaying());

    voice.Play();
    const size_t expectedFrames = static_cast<size_t>(std::ceil(c.seconds * RATE));
    std::vector<float> buffer(2 * 100);
    size_t mixed = 0;
    size_t heard = 0;
    for (int i = 0; i < 10000 && voice.IsPlaying(); ++i) {
        h.mixer->Mix(buffer.data(), 100);
        for (size_t f = 0; f < 100; ++f) heard += buffer[2 * f] > 0 ? 1 : 0;
        mixed += 100;
    }
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(expectedFrames), 1.0);
    EXPECT_LE(mixed - heard, 100u);
}

INSTANTIATE_TEST_SUITE_P(Audio, PitchDuration,
                         testing::Values(PitchCase{1, 1.0}, PitchCase{2, 0.5}, PitchCase{0.5, 2.0},
                                         PitchCase{AudioVoice::MAX_PITCH, 1.0 / AudioVoice::MAX_PITCH}));

TEST(AudioMixer, ZeroPitchHoldsPositionSilently) {
    Headless h;
    AudioVoice voice = h.mixer->CreateVoice();
    voice.SetClip(Constant("c", 1.0, 0.5f));
    voice.SetPitch(-1);  // clamps to 0
    voice.Play();
    h.output.Update(3);
    std::vector<float> buffer(2 * 64, 1.0f);
    h.mixer->Mix(buffer.data(), 64);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_EQ(voice.Time(), 0);
    for (float s : buffer) ASSERT_EQ(s, 0.0f);
}

// A volume set once per frame (the skid's fade-in) must not step audibly inside the mix.
TEST(AudioMixer, VolumeGlidesInsteadOfJumping) {
    auto mixer = AudioMixer::Create();
    AudioVoice voice = mixer->CreateVoice();
    voice.SetClip(StartsSilent(1.0, 1.0f));
    voice.SetVolume(0.2f);
    voice.Play();
    std::vector<float> out(2 * 512);
    mixer->Mix(out.data(), 16);
    EXPECT_FLOAT_EQ(out[2], 0.2f) << "a sound that starts in silence starts at its volume";
    voice.SetVolume(0.7f);
    mixer->Mix(out.data(), 512);
    float previous = 0.2f;
    for (size_t i = 0; i < 512; ++i) {
        ASSERT_LE(std::fabs(out[2 * i] - previous), 1.0f / GLIDE + 1e-6f) << "frame " << i;
        previous = out[2 * i];
    }
    EXPECT_NEAR(out[2 * (GLIDE + 1)], 0.7f, 1e-6);
}

// Whatever brings in a sound mid-waveform glides it in instead of stepping to it.
TEST(AudioMixer, SoundsThatStartMidWaveGlideIn) {
    const char* starts[] = {"loud first sample", "resume", "pitch leaves 0"};
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        auto mixer = AudioMixer::Create();
        AudioVoice voice = mixer->CreateVoice();
        voice.SetClip(start == starts[0] ? Constant("c", 1.0, 0.5f) : StartsSilent(1.0, 0.5f));
        std::vector<float> out(2 * 512);
        voice.Play();
        if (start == starts[1]) {
            mixer->Mix(out.data(), 300);
            voice.Pause();
            mixer->Mix(out.data(), 300);  // the pause's own fade
            voice.Resume();
        } else if (start == starts[2]) {
            mixer->Mix(out.data(), 300);
            voice.SetPitch(0);
            mixer->Mix(out.data(), 300);
            voice.SetPitch(1);
        }
        mixer->Mix(out.data(), 512);
        EXPECT_LE(out[0], 0.5f / GLIDE + 1e-6f);
        float previous = 0;
        for (size_t i = 0; i < 512; ++i) {
            ASSERT_GE(out[2 * i], previous - 1e-6f) << "frame " << i;
            ASSERT_LE(out[2 * i] - previous, 1.0f / GLIDE + 1e-6f) << "frame " << i;
            previous = out[2 * i];
        }
        EXPECT_FLOAT_EQ(out[2 * (GLIDE + 1)], 0.5f);
    }
}

// Headless, clips are made only when their samples are asked for: playing one must not make it
// (nothing hears it), and once it is mixed a loud start still glides in.
TEST(AudioMixer, PlayingAClipLeftForFirstUseDoesNotMakeItAndTheMixStillGlidesIn) {
    struct Restore {
        ~Restore() { AudioClip::SetMaking(AudioClip::Making::AtOnce); }
    } restore;
    AudioClip::SetMaking(AudioClip::Making::OnFirstUse);
    std::atomic<int> made{0};
    auto clip = AudioClip::MakeInBackground("loop", 1, RATE, [&made] {
        ++made;
        return std::vector<float>(RATE, 0.5f);
    });
    auto mixer = AudioMixer::Create();
    AudioVoice voice = mixer->CreateVoice();
    voice.SetClip(clip);
    voice.Play();
    voice.Stop();
    voice.Play();
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(voice.IsPlaying());

    std::vector<float> out(2 * 512);
    mixer->Mix(out.data(), 512);
    EXPECT_EQ(made, 1);
    EXPECT_LE(out[0], 0.5f / GLIDE + 1e-6f);  // neither the loud start nor a tail of the first play
    EXPECT_NEAR(out[2 * (GLIDE + 1)], 0.5f, 1e-4f);
}

// Cutting a heard sound off (the skid paused mid-turn, a jingle replaced by the next) fades it
// out instead of clicking; the voice itself changes at once.
TEST(AudioMixer, SoundCutOffFadesOutQuickly) {
    const char* cuts[] = {"pause", "stop", "new clip", "dropped", "pitch 0"};
    for (const char* cut : cuts) {
        SCOPED_TRACE(cut);
        auto mixer = AudioMixer::Create();
        AudioVoice voice = mixer->CreateVoice();
        voice.SetClip(Constant("c", 1.0, 0.5f));
        voice.SetVolume(0.8f);
        voice.Play();
        std::vector<float> out(2 * 512);
        mixer->Mix(out.data(), 400);  // past the glide in
        double before = voice.Time();
        if (cut == cuts[0])
            voice.Pause();
        else if (cut == cuts[1])
            voice.Stop();
        else if (cut == cuts[2])
            voice.SetClip(Constant("d", 1.0, 0.5f));
        else if (cut == cuts[3])
            voice = AudioVoice();
        else
            voice.SetPitch(0);
        const bool held = cut == cuts[0] || cut == cuts[4];  // these keep their place
        EXPECT_EQ(voice.IsPlaying(), cut == cuts[4]);
        EXPECT_EQ(voice.Time(), held ? before : 0.0);
        mixer->Mix(out.data(), 512);
        const size_t fade = static_cast<size_t>(AudioMixer::CUT_FADE_SECONDS * RATE);
        float previous = 0.4f;
        for (size_t i = 0; i < 512; ++i) {
            ASSERT_LE(out[2 * i], previous + 1e-6f) << "frame " << i;
            ASSERT_LE(previous - out[2 * i], 0.4f / fade + 1e-5f) << "frame " << i;
            previous = out[2 * i];
        }
        EXPECT_EQ(out[2 * fade], 0.0f);
        EXPECT_EQ(voice.Time(), held ? before : 0.0) << "the fade does not move the voice";
    }
}

TEST(AudioMixer, NotANumberSilencesInsteadOfBreakingTheMix) {
    auto mixer = AudioMixer::Create();
    AudioVoice voice = mixer->CreateVoice();
    voice.SetClip(Constant("c", 1.0, 0.5f));
    voice.SetPitch(std::nanf(""));
    voice.SetVolume(std::nanf(""));
    voice.Play();
    std::vector<float> out(2 * 64);
    mixer->Mix(out.data(), 64);
    for (float s : out) ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(voice.Time(), 0);
}

TEST(AudioMixer, ResamplesLinearlyAndLoopsAcrossTheSeam) {
    auto mixer = AudioMixer::Create();
    AudioVoice voice = mixer->CreateVoice();
    voice.SetClip(Ramp(10, 0.05f));  // 0, 0.05, ... 0.45
    voice.SetLoop(true);
    voice.SetPitch(0.5f);
    voice.Play();
    std::vector<float> out(2 * 24);
    mixer->Mix(out.data(), 24);
    // Half speed: each sample, then the midpoint to the next; after the last sample the
    // midpoint leads back to the first, and the second lap starts over.
    const float expected[24] = {0,    0.025f, 0.05f, 0.075f, 0.1f, 0.125f, 0.15f, 0.175f,
                                0.2f, 0.225f, 0.25f, 0.275f, 0.3f, 0.325f, 0.35f, 0.375f,
                                0.4f, 0.425f, 0.45f, 0.225f, 0,    0.025f, 0.05f, 0.075f};
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_NEAR(out[2 * i], expected[i], 1e-6) << "frame " << i;
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "a mono clip feeds both sides";
    }
}

struct SumCase {
    std::vector<float> levels;  // one voice per level, each a constant clip
    float volume;               // every voice's volume
    float low, high;            // the mixed sample's allowed range
};

class MixSum : public testing::TestWithParam<SumCase> {};

TEST_P(MixSum, SumsThenLimits) {
    const SumCase& c = GetParam();
    auto mixer = AudioMixer::Create();
    std::vector<AudioVoice> voices;
    for (float level : c.levels) {
        voices.push_back(mixer->CreateVoice());
        voices.back().SetClip(Constant("c", 0.1, level));
        voices.back().SetVolume(c.volume);
        voices.back().Play();
    }
    std::vector<float> out(2 * (GLIDE + 32));
    mixer->Mix(out.data(), GLIDE + 32);  // constant clips start loud and glide in first
    for (size_t i = 2 * (GLIDE + 1); i < out.size(); ++i) {
        ASSERT_GE(out[i], c.low);
        ASSERT_LE(out[i], c.high);
    }
}

constexpr float CEILING = AudioMixer::LIMITER_CEILING;

INSTANTIATE_TEST_SUITE_P(
    Audio, MixSum,
    testing::Values(SumCase{{0.2f, 0.3f}, 1, 0.5f - 1e-6f, 0.5f + 1e-6f},
                    SumCase{{0.2f, -0.5f}, 1, -0.3f - 1e-6f, -0.3f + 1e-6f},
                    SumCase{{0.6f, 0.6f}, 0.5f, 0.6f - 1e-6f, 0.6f + 1e-6f},
                    // Just under the ceiling the sum passes unchanged.
                    SumCase{{0.44f, 0.44f}, 1, 0.88f - 1e-6f, 0.88f + 1e-6f},
                    // Above it a steady sum is held at the ceiling, on either side of zero.
                    SumCase{{0.6f, 0.6f}, 1, CEILING - 1e-6f, CEILING},
                    SumCase{{-0.6f, -0.6f}, 1, -CEILING, -CEILING + 1e-6f},
                    SumCase{{1, 1, 1, 1, 1, 1, 1, 1}, 1, CEILING - 1e-6f, CEILING}));

// A loud burst, then a quiet tone: the burst stays under the ceiling with both sides turned down
// alike, and the tone after it comes back to its own level as the limiter lets go.
TEST(AudioMixer, TheLimiterHoldsTheCeilingThenLetsGo) {
    const size_t burst = RATE / 20, quiet = RATE;
    std::vector<float> pcm;
    for (size_t i = 0; i < burst + quiet; ++i) {
        const float level = i == 0 ? 0.0f : (i < burst ? 1.6f : 0.3f);
        pcm.push_back(level);         // left
        pcm.push_back(level * 0.5f);  // right, half as loud
    }
    auto mixer = AudioMixer::Create();
    AudioVoice voice = mixer->CreateVoice();
    voice.SetClip(std::make_shared<const AudioClip>("burst", 2, std::move(pcm)));
    voice.Play();
    std::vector<float> out(2 * (burst + quiet));
    mixer->Mix(out.data(), burst + quiet);
    for (size_t i = 1; i < burst + quiet; ++i) {
        ASSERT_LE(std::fabs(out[2 * i]), CEILING) << "frame " << i;
        ASSERT_NEAR(out[2 * i + 1], out[2 * i] * 0.5f, 1e-6f) << "frame " << i;
    }
    EXPECT_NEAR(out[2 * (burst - 1)], CEILING, 1e-6f);
    // Turned down just after the burst, back within a few release times.
    EXPECT_LT(out[2 * (burst + 10)], 0.3f * 0.6f);
    const size_t back = burst + static_cast<size_t>(6 * AudioMixer::LIMITER_RELEASE_SECONDS * RATE);
    EXPECT_NEAR(out[2 * back], 0.3f, 0.003f);
    EXPECT_GT(out[2 * (burst + 200)], out[2 * (burst + 10)]);
}

TEST(AudioMixer, DestroyedVoiceFallsSilentAndItsSlotIsReused) {
    Headless h;
    uint32_t firstId;
    {
        AudioVoice voice = h.mixer->CreateVoice();
        voice.SetClip(Constant("hum", 1, 0.3f));
        voice.SetLoop(true);
        voice.Play();
        firstId = voice.Id();
        AudioVoice moved = std::move(voice);
        // The moved-from voice is empty and must not touch the slot.
        voice.Stop();  // NOLINT(bugprone-use-after-move)
        EXPECT_TRUE(moved.IsPlaying());
    }
    // Silent once its short fade-out is over.
    const size_t fade = static_cast<size_t>(AudioMixer::CUT_FADE_SECONDS * RATE);
    std::vector<float> out(2 * (fade + 16), 1.0f);
    h.mixer->Mix(out.data(), fade + 16);
    for (size_t i = 2 * fade; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(Kinds(h.output.Events()), "play stop");
    AudioVoice next = h.mixer->CreateVoice();
    EXPECT_EQ(next.Id(), firstId);
    EXPECT_FALSE(next.IsPlaying());
    EXPECT_EQ(next.Clip(), nullptr);
}

// The audio thread mixes while the main thread makes, drives and drops voices.
TEST(AudioMixer, MixesWhileVoicesChangeOnAnotherThread) {
    auto mixer = AudioMixer::Create();
    auto clip = Constant("c", 0.01, 0.2f);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> out(2 * 64);
        for (int i = 0; i < 200000 && !done; ++i) mixer->Mix(out.data(), 64);
    });
    for (int i = 0; i < 3000; ++i) {
        std::vector<AudioVoice> voices;
        for (int v = 0; v < 4; ++v) {
            voices.push_back(mixer->CreateVoice());
            voices.back().SetClip(clip);
            voices.back().SetPitch(1.0f + v);
            voices.back().Play();
        }
        voices[0].Pause();
        voices[1].SetClip(nullptr);
    }
    done = true;
    audio.join();
    EXPECT_EQ(mixer->PlayingCount(), 0u);
}

}  // namespace
}  // namespace eng
