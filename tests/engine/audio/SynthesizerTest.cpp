/*
 * Checks that recipes become clips with the right length, level, pitch, filtering and looping.
 * Some tests load the recipes in the source assets and compare the clips with what those recipes
 * state or with each other; others build one-note recipes in memory and measure the samples. Small
 * helpers find the steepest step, count cycles and extract the strength of one frequency, so the
 * tests rest on measurable properties of the sound and need no stored reference audio.
 */
#include "engine/audio/Synthesizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/audio/WavWriter.h"

namespace eng {
namespace {

const std::filesystem::path GAME_RECIPES = std::filesystem::path(KURVO_SOURCE_ASSETS) / RECIPE_FOLDER;

// Largest step between neighbouring frames of one channel, looking at frames [from, to).
float LargestStep(const AudioClip& clip, size_t from, size_t to, int channel) {
    float largest = 0;
    // Starts at from + 1 because each frame is compared with the one before it, so a range of
    // fewer than two frames gives 0. The caller must keep `to` within the frame count.
    for (size_t i = from + 1; i < to; ++i)
        largest = std::max(largest, std::fabs(clip.Sample(i, channel) - clip.Sample(i - 1, channel)));
    return largest;
}

TEST(GameSounds, EveryRecipeBuildsAnAudibleCleanClip) {
    RecipeParse parsed = LoadClipRecipes(GAME_RECIPES);
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    const char* dump = std::getenv("KURVO_AUDIO_DUMP");  // set to a folder to listen to the sounds
    std::set<std::string> names;
    for (const ClipRecipe& recipe : parsed.recipes) {
        SCOPED_TRACE(recipe.name);
        names.insert(recipe.name);
        AudioClip clip = SynthesizeClip(recipe);
        EXPECT_EQ(clip.Name(), recipe.name);
        // One frame of slack, since a length in seconds need not be a whole number of frames.
        EXPECT_NEAR(clip.Length(), recipe.length, 1.0 / AudioClip::SAMPLE_RATE);
        EXPECT_LE(clip.Peak(), 1.0f);
        EXPECT_NEAR(clip.Peak(), recipe.peak, 1e-4);
        EXPECT_GT(clip.Rms(), 0.02f) << "too quiet to be heard";
        // Samples of all channels lie in one array, hence frames times channels. The assertion
        // ends the whole test at the first bad value, so later recipes go unchecked in that run.
        for (size_t i = 0; i < clip.FrameCount() * clip.Channels(); ++i)
            ASSERT_TRUE(std::isfinite(clip.Samples()[i]));
        if (recipe.loop) {
            // The jump from the last frame back to the first is no bigger than steps inside.
            for (int ch = 0; ch < clip.Channels(); ++ch) {
                float seam = std::fabs(clip.Sample(0, ch) - clip.Sample(clip.FrameCount() - 1, ch));
                EXPECT_LE(seam, LargestStep(clip, 0, clip.FrameCount(), ch) + 1e-6f);
            }
        }
        if (dump) {
            EXPECT_EQ(WriteWav(clip, std::filesystem::path(dump) / (recipe.name + ".wav")), "");
        }
    }
    // Only absence fails here: a recipe outside this list is allowed, but renaming or dropping one
    // of these is caught.
    const std::set<std::string> used = {"Go",        "ButtonClick",    "Cheers", "CarUnlock",
                                        "Fireworks", "FireworksBurst", "Engine", "Skid",
                                        "Contact",   "Explosion",      "Music"};
    for (const std::string& name : used) EXPECT_TRUE(names.count(name)) << name << " is missing";
}

TEST(GameSounds, RunningSoundsLoop) {
    RecipeParse parsed = LoadClipRecipes(GAME_RECIPES);
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    for (const ClipRecipe& recipe : parsed.recipes) {
        // Compared both ways: a running sound that does not loop fails, and so does any other
        // recipe that does.
        bool running = recipe.name == "Engine" || recipe.name == "Skid" || recipe.name == "Music";
        EXPECT_EQ(recipe.loop, running) << recipe.name;
    }
}

// The note fills a clip of exactly one second, so the number of cycles in it equals the frequency
// in hertz, which the tests below rely on.
ClipRecipe OneNote(Wave wave, float frequency, FilterRecipe filter = {}) {
    ClipRecipe recipe;
    recipe.name = "tone";
    recipe.length = 1;
    LayerRecipe layer;
    layer.wave = wave;
    layer.filter = filter;
    layer.envelope = {0.001f, 0, 1, 0.001f, false};
    layer.notes.push_back({0, 1, frequency, 1, 0});
    recipe.layers.push_back(layer);
    return recipe;
}

// Zero counts as not negative, so the samples -0.1, 0, 0.1 give one crossing. A clip that begins
// at zero and rises gets no count for that first rise, one reason callers allow a small tolerance.
size_t RisingZeroCrossings(const AudioClip& clip) {
    size_t count = 0;
    for (size_t i = 1; i < clip.FrameCount(); ++i)
        count += clip.Sample(i - 1, 0) < 0 && clip.Sample(i, 0) >= 0;
    return count;
}

TEST(Synthesizer, OscillatorsPlayTheirFrequency) {
    const std::pair<Wave, const char*> waves[] = {
        {Wave::Sine, "sine"}, {Wave::Square, "square"}, {Wave::Saw, "saw"}, {Wave::Triangle, "triangle"}};
    for (const auto& [wave, name] : waves) {
        for (float hz : {110.0f, 441.0f, 1760.0f}) {
            AudioClip clip = SynthesizeClip(OneNote(wave, hz));
            EXPECT_NEAR(static_cast<double>(RisingZeroCrossings(clip)), hz, 2.0) << name << " " << hz;
            double mean = 0;
            for (size_t i = 0; i < clip.FrameCount(); ++i) mean += clip.Sample(i, 0);
            EXPECT_NEAR(mean / clip.FrameCount(), 0, 0.02) << name << " carries a DC offset";
        }
    }
}

TEST(Synthesizer, GlideSweepsThePitch) {
    ClipRecipe up = OneNote(Wave::Sine, 200);
    up.layers[0].glide = 4;  // 200 Hz to 800 Hz over the second
    // A straight-line sweep would average 500 Hz and give 500 cycles, far outside the tolerance of
    // 3 around 600 / 1.386, about 433.
    AudioClip clip = SynthesizeClip(up);
    // An exponential sweep from 200 to 800 Hz makes (800 - 200) / ln 4 cycles.
    EXPECT_NEAR(static_cast<double>(RisingZeroCrossings(clip)), 600 / std::log(4.0), 3);
}

TEST(Synthesizer, FiltersShapeNoise) {
    // Energy of the frame-to-frame difference grows with high-frequency content.
    auto roughness = [](FilterType type) {
        AudioClip clip = SynthesizeClip(OneNote(Wave::Noise, 0, {type, 1000, 0, 0.707f}));
        double diff = 0, level = 0;
        for (size_t i = 1; i < clip.FrameCount(); ++i) {
            diff += std::pow(clip.Sample(i, 0) - clip.Sample(i - 1, 0), 2);
            level += std::pow(clip.Sample(i, 0), 2);
        }
        // Dividing by the level cancels loudness, so clips of different volume compare fairly.
        // Uncorrelated samples would give about 2, and a slowly moving signal close to 0.
        return diff / level;
    };
    double white = roughness(FilterType::None);
    double low = roughness(FilterType::LowPass);
    double band = roughness(FilterType::BandPass);
    double high = roughness(FilterType::HighPass);
    EXPECT_LT(low, 0.1 * white);
    EXPECT_LT(low, band);
    EXPECT_LT(band, high);
    EXPECT_GT(high, 0.8 * white);
}

// Amplitude of the clip's first channel at `hz`, over whole seconds of it.
double AmplitudeAt(const AudioClip& clip, double hz) {
    double re = 0, im = 0;
    for (size_t i = 0; i < clip.FrameCount(); ++i) {
        const double t = 2 * M_PI * hz * static_cast<double>(i) / AudioClip::SAMPLE_RATE;
        re += clip.Sample(i, 0) * std::cos(t);
        im += clip.Sample(i, 0) * std::sin(t);
    }
    // A tone of amplitude A over N frames of whole cycles sums to A * N / 2, whatever its phase,
    // because sine and cosine are combined. With A = 0.5 and N = 1000 the sum is 250, and 2 * 250
    // / 1000 gives 0.5 back.
    return 2 * std::hypot(re, im) / static_cast<double>(clip.FrameCount());
}

// A note sounding past a looping clip's end comes round onto its start; any other clip cuts it.
// The clip's high-pass leaves the lows out of the sum, around the loop point too.
TEST(Synthesizer, LoopsWrapTheirTailsAndTheHighPassKeepsTheSeam) {
    ClipRecipe recipe = OneNote(Wave::Sine, 40);
    recipe.layers.push_back(recipe.layers[0]);
    recipe.layers[1].notes[0].frequency = 2000;
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        recipe.loop = loop;
        ClipRecipe late = OneNote(Wave::Sine, 441);
        late.loop = loop;
        // Starts at 0.75 s and lasts 0.5 s, so 0.25 s runs past the one-second end. Looped, that
        // part lands on the first quarter; the check reads only the first fifth, which stays
        // silent when the clip plays once.
        late.layers[0].notes[0] = {0.75, 0.5, 441, 1, 0};
        const AudioClip tail = SynthesizeClip(late);
        EXPECT_EQ(LargestStep(tail, 0, tail.FrameCount() / 5, 0) > 0.01f, loop);

        const AudioClip plain = SynthesizeClip(recipe);
        recipe.highPass = 150;
        const AudioClip passed = SynthesizeClip(recipe);
        // The recipe is used again on the next pass, whose plain clip must be built without the
        // high-pass.
        recipe.highPass = 0;
        // Ratios of the two equally loud tones are compared, so an overall change of level between
        // the clips does not matter.
        EXPECT_NEAR(AmplitudeAt(plain, 40) / AmplitudeAt(plain, 2000), 1, 0.05);
        EXPECT_LT(AmplitudeAt(passed, 40) / AmplitudeAt(passed, 2000), 0.1);
        if (loop) {
            // Both tones repeat every 25 ms: played round, the start is what follows the end,
            // with no settling of the filter in it.
            const size_t period = AudioClip::SAMPLE_RATE / 40, half = passed.FrameCount() / 2;
            // Half the clip is 0.5 s, or 20 cycles of 40 Hz and 1000 of 2000 Hz, so frames i and
            // half + i share the same phase. The filter has long settled by the middle, and a
            // start-up transient would show as a difference.
            float apart = 0;
            for (size_t i = 0; i < period; ++i)
                apart = std::max(apart, std::fabs(passed.Sample(i, 0) - passed.Sample(half + i, 0)));
            EXPECT_LT(apart, 0.01f);
        }
    }
}

TEST(Synthesizer, SameRecipeSameSound) {
    RecipeParse parsed = LoadClipRecipes(GAME_RECIPES);
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    const ClipRecipe& first = parsed.recipes.front();
    AudioClip a = SynthesizeClip(first);
    AudioClip b = SynthesizeClip(first);
    // Equal counts are asserted first because the loop indexes both clips by the size of the
    // first. Samples must then match exactly, with no tolerance, so state carried from one call to
    // the next would show.
    ASSERT_EQ(a.FrameCount(), b.FrameCount());
    for (size_t i = 0; i < a.FrameCount() * a.Channels(); ++i) ASSERT_EQ(a.Samples()[i], b.Samples()[i]);
}

}  // namespace
}  // namespace eng
