/*
 * Checks that sound recipes written as JSON load as AudioClip assets and reach AudioSource
 * components through templates. AudioAssets joins an audio system on the null backend to the asset
 * fixture, so playback can be followed frame by frame through the system's recorder without a
 * sound device. Broken recipes and assets of the wrong kind must be refused with a message and
 * leave no object behind. The last test needs no engine and loads the game's real recipes straight
 * from the source assets.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/AssetFixture.h"

namespace eng {
namespace {

// Half a second long on purpose, so that the playback test gets through it exactly once in its
// second of frames.
constexpr const char* BEEP = R"({"length": 0.5, "layers": [{"wave": "sine", "note": "A5"}]})";

// The audio system is made first so that it outlives the engine that refers to it.
struct AudioAssets : testing::Test {
    AudioSystem audio{AudioBackend::Null};
    test::AssetFixture assets;
    AudioAssets() {
        // Added before any template is instantiated, so the system is present when a source with
        // playOnAwake starts.
        assets.engine.AddSystem(audio);
        assets.Write("audio/Beep.json", BEEP);
    }
};

TEST_F(AudioAssets, TemplateSetsASourceAndItsClipIsSharedAndSynthesized) {
    assets.Write("templates/Car.json", R"({"name": "Car", "components": [
        {"type": "AudioSource", "clip": "@audio/Beep", "volume": 0.4, "pitch": 0.5, "loop": true,
         "playOnAwake": true}]})");
    GameObject* a = Instantiate("@templates/Car", {0, 0, 0}, Quat(1, 0, 0, 0));
    GameObject* b = Instantiate("@templates/Car", {0, 0, 0}, Quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    AudioSource* source = a->GetComponent<AudioSource>();
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip, b->GetComponent<AudioSource>()->clip) << "one clip per run, shared";
    EXPECT_EQ(source->clip->Name(), "Beep");
    EXPECT_EQ(source->clip->AssetPath(), "audio/Beep");
    EXPECT_NEAR(source->clip->Length(), 0.5, 1e-4);
    // A length alone could belong to a silent buffer; the loudness check shows that the sine layer
    // was really written into the samples.
    EXPECT_GT(source->clip->Rms(), 0.1f);
    EXPECT_FLOAT_EQ(source->volume, 0.4f);
    EXPECT_TRUE(source->IsPlaying()) << "playOnAwake";

    assets.Frames(30, 1.0f / 30);  // one second at half speed, looping a half-second clip
    EXPECT_TRUE(source->IsPlaying());
    // 30 frames of 1/30 s make 1 s, and pitch 0.5 advances the clip by 0.5 s. That is the full
    // length, so the looping source is back at 0.
    EXPECT_NEAR(source->Time(), 0.0, 1e-6);
    // Both cars play on awake, which accounts for two events. Wrapping round the loop adds none.
    ASSERT_EQ(audio.Recorder()->Events().size(), 2u);
    EXPECT_EQ(audio.Recorder()->Events()[0].clipName, "Beep");
}

struct BrokenClip {
    const char* file;     // the recipe of audio/Bad.json, or nullptr for no file at all
    const char* message;  // what the refusal must say
};

class BrokenClipRefused : public AudioAssets, public testing::WithParamInterface<BrokenClip> {};

TEST_P(BrokenClipRefused, NamesFileAndPathAndCreatesNothing) {
    // With a null recipe nothing is written, so the template refers to a file that does not exist.
    if (GetParam().file) assets.Write("audio/Bad.json", GetParam().file);
    assets.Write("templates/Car.json",
                 R"({"name": "Car", "components": [{"type": "AudioSource", "clip": "@audio/Bad"}]})");
    std::string error;
    // Keeps the refusal that is printed to stderr out of the test output. gtest allows one capture
    // at a time, so each needs its matching GetCapturedStderr before the next begins.
    testing::internal::CaptureStderr();
    GameObject* car = Instantiate("@templates/Car", {0, 0, 0}, Quat(1, 0, 0, 0), nullptr, &error);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(car, nullptr);
    EXPECT_EQ(assets.scene().ObjectCount(), 0u);
    // The expected text may stand anywhere in the error, so a case can give just the part that
    // matters, such as the asset path when there is no file.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Audio, BrokenClipRefused,
    testing::Values(BrokenClip{"{\"length\": 1,", "audio/Bad.json: /: expected valid JSON"},
                    BrokenClip{R"({"length": 1, "layers": [{"wave": "sinus"}]})",
                               "audio/Bad.json: /layers/0/wave: expected one of sine, square"},
                    BrokenClip{R"({"layers": [{"wave": "sine"}]})", "audio/Bad.json: /length: missing"},
                    BrokenClip{nullptr, "audio/Bad"}));

// Other is a valid template and loads without trouble, so the refusal can only be about its kind
// not suiting a clip field.
TEST_F(AudioAssets, AClipFieldRefusesAnotherKindOfAsset) {
    assets.Write("templates/Other.json", R"({"name": "Other"})");
    assets.Write("templates/Car.json",
                 R"({"name": "Car", "components": [{"type": "AudioSource", "clip": "@templates/Other"}]})");
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Instantiate("@templates/Car", {0, 0, 0}, Quat(1, 0, 0, 0), nullptr, &error), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("templates/Car.json: /components/0/clip: expected an asset of the field's kind"),
              std::string::npos)
        << error;
}

// Every recipe of the game loads as an asset ("@audio/<Name>" in templates).
TEST(GameSounds, EveryRecipeLoadsAsAnAsset) {
    // The names are listed by hand, so a new recipe is covered only once it is added to the list.
    AssetLibrary library(KURVO_SOURCE_ASSETS);
    for (const char* name : {"Go", "ButtonClick", "Cheers", "CarUnlock", "Fireworks", "FireworksBurst",
                             "Engine", "Skid", "Contact", "Explosion", "Music"}) {
        // The file name doubles as the clip's name. The fatal check below stops at the first
        // recipe that fails and prints its error.
        auto loaded = library.Load<AudioClip>(std::string("@audio/") + name);
        ASSERT_TRUE(loaded) << name << ": " << loaded.error;
        EXPECT_EQ(loaded.asset->Name(), name);
    }
}

}  // namespace
}  // namespace eng
