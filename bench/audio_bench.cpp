// Start-up cost of the game's synthesized sounds, and the audio thread's cost per buffer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/ClipRecipe.h"
#include "engine/audio/Synthesizer.h"

namespace {

const std::filesystem::path RECIPES = std::filesystem::path(KURVO_SOURCE_ASSETS) / eng::ClipLibrary::RECIPE_FOLDER;

void BM_SynthesizeEveryGameClip(benchmark::State& state) {
    for (auto _ : state) {
        eng::ClipLibrary library;
        std::string error = library.Load(RECIPES);
        if (!error.empty()) state.SkipWithError(error.c_str());
        library.WaitAll();
        benchmark::DoNotOptimize(library.Size());
    }
}
BENCHMARK(BM_SynthesizeEveryGameClip)->Unit(benchmark::kMillisecond)->UseRealTime();

// What start-up waits for: the recipes are read, the clips are made in the background.
void BM_StartEveryGameClip(benchmark::State& state) {
    for (auto _ : state) {
        auto library = std::make_unique<eng::ClipLibrary>();
        std::string error = library->Load(RECIPES);
        if (!error.empty()) state.SkipWithError(error.c_str());
        state.PauseTiming();
        library.reset();  // waits for the makers, outside the measurement
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartEveryGameClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthesizeOneClip(benchmark::State& state) {
    eng::RecipeParse parsed = eng::LoadClipRecipes(RECIPES);
    const eng::ClipRecipe& recipe = parsed.recipes.at(static_cast<size_t>(state.range(0)));
    state.SetLabel(recipe.name);
    for (auto _ : state) benchmark::DoNotOptimize(eng::SynthesizeClip(recipe).FrameCount());
}
BENCHMARK(BM_SynthesizeOneClip)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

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
