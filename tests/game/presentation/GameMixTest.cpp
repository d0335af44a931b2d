// The game's sound mix as a player hears it: a minute of matches played by the bot in the scene
// Game, recorded from the mixer's output (limiter included), then measured part by part.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiSystem.h"
#include "game/data/DataStorage.h"
#include "tests/support/GameFixture.h"

namespace {

constexpr double RATE = eng::AudioClip::SAMPLE_RATE;
constexpr double MINUTE_OF_PLAY = 60.0;
constexpr uint64_t BOT_SEED = 4;

struct Recording {
    std::vector<float> stereo;
    std::vector<std::string> events;  // analytics, to see that every part heard the same run
};

// One run of the game, from the splash on, with only the voices `heard` lets through.
Recording Play(const eng::AudioMixer::VoiceFilter& heard) {
    Recording r;
    eng::AudioSystem audio(
        [&](const float* s, size_t frames) { r.stereo.insert(r.stereo.end(), s, s + 2 * frames); });
    audio.Mixer().SetVoiceFilter(heard);
    test::GameFixture f;
    eng::ui::UiSystem ui;
    eng::AssetLibrary library;
    f.engine.AddSystem(audio);
    f.engine.AddSystem(ui);
    kurvo::DataStorage::StoreGameFirstRunStatus(0);
    kurvo::Bot bot(f.engine, kurvo::Bot::Style::Bot, BOT_SEED);
    bot.SetMatchLimit(1000);
    f.input.beforePoll = [&](eng::ScriptedInput& in) { bot.Poll(in); };
    eng::InstallSceneLoader(f.engine);
    f.engine.LoadScene("Game");
    for (int i = 0; i < 20000 && f.engine.clock.unscaledTime < MINUTE_OF_PLAY + 5; ++i) f.Frames(1);
    f.input.beforePoll = nullptr;
    r.events = f.EventNames();
    f.engine.RemoveSystem(ui);
    f.engine.RemoveSystem(audio);
    return r;
}

std::vector<float> Mono(const std::vector<float>& stereo) {
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

double Db(double rms) {
    return 20 * std::log10(std::max(rms, 1e-12));
}

// The level of a part while it sounds: the RMS over the 50 ms blocks in which it is not silent,
// so that menus without music or an engine that is paused do not pull it down.
double LevelDb(const std::vector<float>& mono) {
    const size_t block = static_cast<size_t>(RATE / 20);
    double sum = 0;
    size_t counted = 0;
    for (size_t start = 0; start + block <= mono.size(); start += block) {
        double e = 0;
        for (size_t i = start; i < start + block; ++i) e += double(mono[i]) * mono[i];
        if (std::sqrt(e / block) < 1e-3) continue;  // under -60 dBFS: not playing
        sum += e;
        counted += block;
    }
    return counted ? Db(std::sqrt(sum / counted)) : -240;
}

void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn(1);
            for (size_t k = 0; k < len / 2; ++k, wn *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Shares of a part's energy below `low` Hz and between `from` and `to` Hz.
struct Bands {
    double below = 0, within = 0;
};
Bands BandShares(const std::vector<float>& mono, double low, double from, double to) {
    constexpr size_t N = 4096;
    double total = 0, below = 0, within = 0;
    std::vector<std::complex<double>> a(N);
    for (size_t start = 0; start + N <= mono.size(); start += N) {
        for (size_t i = 0; i < N; ++i)
            a[i] = mono[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(N)));
        Fft(a);
        for (size_t k = 1; k < N / 2; ++k) {
            const double f = double(k) * RATE / double(N), e = std::norm(a[k]);
            total += e;
            if (f < low) below += e;
            if (f >= from && f <= to) within += e;
        }
    }
    return total > 0 ? Bands{below / total, within / total} : Bands{};
}

void Dump(const std::string& name, const std::vector<float>& stereo) {
    const char* folder = std::getenv("KURVO_AUDIO_DUMP");  // set to a folder to listen to the mix
    if (!folder) return;
    std::filesystem::create_directories(folder);
    eng::WriteWav(eng::AudioClip(name, 2, stereo), std::filesystem::path(folder) / (name + ".wav"));
}

bool IsMusic(const eng::AudioClip& c) {
    return c.Name() == "Music";
}
bool IsEngine(const eng::AudioClip& c) {
    return c.Name() == "Engine";
}

TEST(GameMix, AMinuteOfPlayCarriesOnAPhoneSpeaker) {
    const Recording all = Play({});
    const Recording music = Play(IsMusic);
    const Recording engine = Play(IsEngine);
    const Recording effects = Play([](const eng::AudioClip& c) { return !IsMusic(c) && !IsEngine(c); });
    Dump("mix", all.stereo);
    Dump("mix-music", music.stereo);
    Dump("mix-engine", engine.stereo);
    Dump("mix-effects", effects.stereo);
    // The four are one run: the same seed gives the same matches.
    ASSERT_FALSE(all.events.empty());
    ASSERT_EQ(music.events, all.events);
    ASSERT_EQ(engine.events, all.events);
    ASSERT_EQ(effects.events, all.events);
    ASSERT_GE(all.stereo.size(), static_cast<size_t>(2 * MINUTE_OF_PLAY * RATE));

    float peak = 0;
    for (float s : all.stereo) peak = std::max(peak, std::fabs(s));
    const double musicDb = LevelDb(Mono(music.stereo));
    const double engineDb = LevelDb(Mono(engine.stereo));
    const double effectsDb = LevelDb(Mono(effects.stereo));
    const Bands engineBands = BandShares(Mono(engine.stereo), 150, 300, 3000);
    const Bands mixBands = BandShares(Mono(all.stereo), 150, 300, 3000);
    RecordProperty("peak_dbfs", std::to_string(Db(peak)));
    std::printf(
        "peak %.2f dBFS; music %.1f dB, engine %.1f dB, effects %.1f dB; engine below 150 Hz %.0f %%, "
        "300-3000 Hz %.0f %%; the whole mix below 150 Hz %.0f %%\n",
        Db(peak), musicDb, engineDb, effectsDb, 100 * engineBands.below, 100 * engineBands.within,
        100 * mixBands.below);

    // Never past -1 dBFS, where a phone's own output would clip.
    EXPECT_LE(Db(peak), -1.0);
    // A phone speaker plays little under 150 Hz: the engine is heard by its harmonics above.
    EXPECT_LT(engineBands.below, 0.25);
    EXPECT_GT(engineBands.within, 0.5);
    // Nor the bass of the music: the mix's lows are heard by their harmonics.
    EXPECT_LE(mixBands.below, 0.35);
    // The music is clearly heard over the engine, and the effects over both.
    EXPECT_GT(musicDb, engineDb + 3);
    EXPECT_GT(effectsDb, musicDb + 1.5);
}

}  // namespace
