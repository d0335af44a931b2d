// Start-up cost of the game's synthesized sounds, and the audio thread's cost per buffer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/ClipRecipe.h"
#include "engine/audio/Synthesizer.h"

namespace {

const std::filesystem::path ROOT = KURVO_SOURCE_ASSETS;
const std::filesystem::path RECIPES = ROOT / eng::RECIPE_FOLDER;

std::vector<std::string> ClipPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(RECIPES))
        if (entry.path().extension() == eng::RECIPE_EXTENSION)
            paths.push_back(std::string(eng::RECIPE_FOLDER) + "/" + entry.path().stem().string());
    return paths;
}

// Every game clip loaded as templates load it ("@audio/Go"); `wait` also waits for the samples.
void LoadEveryGameClip(benchmark::State& state, bool wait) {
    const std::vector<std::string> paths = ClipPaths();
    for (auto _ : state) {
        auto library = std::make_unique<eng::AssetLibrary>(ROOT);
        std::vector<std::shared_ptr<eng::AudioClip>> clips;
        for (const std::string& path : paths) {
            auto loaded = library->Load<eng::AudioClip>(path);
            if (!loaded)
                state.SkipWithError(loaded.error.c_str());
            else
                clips.push_back(loaded.asset);
        }
        if (wait)
            for (auto& clip : clips) clip->Wait();
        state.PauseTiming();
        clips.clear();
        library.reset();  // waits for the makers, outside the measurement
        state.ResumeTiming();
    }
    state.counters["clips"] = static_cast<double>(paths.size());
}

// What start-up waits for: the recipes are read, the clips are made in the background.
void BM_LoadEveryGameClip(benchmark::State& state) {
    LoadEveryGameClip(state, false);
}
BENCHMARK(BM_LoadEveryGameClip)->Unit(benchmark::kMillisecond)->UseRealTime();

// Until the last sample of every clip is there.
void BM_SynthesizeEveryGameClip(benchmark::State& state) {
    LoadEveryGameClip(state, true);
}
BENCHMARK(BM_SynthesizeEveryGameClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthesizeOneClip(benchmark::State& state) {
    eng::RecipeParse parsed = eng::LoadClipRecipes(RECIPES);
    if (static_cast<size_t>(state.range(0)) >= parsed.recipes.size()) {
        state.SkipWithError("no such recipe");
        return;
    }
    const eng::ClipRecipe& recipe = parsed.recipes[static_cast<size_t>(state.range(0))];
    state.SetLabel(recipe.name);
    for (auto _ : state) benchmark::DoNotOptimize(eng::SynthesizeClip(recipe).FrameCount());
}
BENCHMARK(BM_SynthesizeOneClip)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// One device buffer (512 frames, about 12 ms of sound) with N voices at mixed pitches.
void BM_MixBuffer(benchmark::State& state) {
    auto mixer = eng::AudioMixer::Create();
    auto clip = std::make_shared<const eng::AudioClip>("Hum", 2, std::vector<float>(2 * 44100, 0.1f));
    std::vector<eng::AudioVoice> voices;
    for (int64_t i = 0; i < state.range(0); ++i) {
        voices.push_back(mixer->CreateVoice());
        voices.back().SetClip(clip);
        voices.back().SetLoop(true);
        voices.back().SetPitch(0.5f + 0.1f * static_cast<float>(i));
        voices.back().Play();
    }
    std::vector<float> out(2 * 512);
    for (auto _ : state) {
        mixer->Mix(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
