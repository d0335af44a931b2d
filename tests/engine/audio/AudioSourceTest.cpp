#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "tests/support/Recorder.h"

namespace eng {
namespace {

constexpr float FRAME = 0.05f;

std::shared_ptr<const AudioClip> Constant(const std::string& name, double seconds, float value) {
    return std::make_shared<const AudioClip>(
        name, 1, std::vector<float>(static_cast<size_t>(seconds * AudioClip::SAMPLE_RATE), value));
}

// The audio system is made first so that it outlives the engine that refers to it.
struct AudioWorld {
    AudioSystem audio{AudioBackend::Null};
    test::EngineFixture f;
    AudioWorld() { f.engine.AddSystem(audio); }

    AudioSource& Source(std::shared_ptr<const AudioClip> clip) {
        AudioSource& s = f.scene().CreateObject("Speaker").AddComponent<AudioSource>();
        s.clip = std::move(clip);
        return s;
    }
    std::string Events() const {
        std::string out;
        for (const AudioEvent& e : audio.Recorder()->Events())
            out += (out.empty() ? "" : " ") + std::string(ToString(e.kind));
        return out;
    }
};

struct SourceCase {
    // Words: an operation name (called through the type registry, as buttons and delayed
    // calls do), "off"/"on" for the object, "loop", or a number of frames of 0.05 s.
    const char* script;
    bool playing;
    double time;
    const char* events;
};

class SourceScript : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceScript, EndsInExpectedState) {
    const SourceCase& c = GetParam();
    AudioWorld w;
    AudioSource& source = w.Source(Constant("Tone", 1.0, 0.1f));
    std::istringstream words(c.script);
    std::string word;
    while (words >> word) {
        if (word == "off" || word == "on")
            source.Object().SetActive(word == "on");
        else if (word == "loop")
            source.loop = true;
        else if (std::isdigit(static_cast<unsigned char>(word[0])))
            w.f.Frames(std::stoi(word), FRAME);
        else
            ASSERT_TRUE(TypeRegistry::Get().Call(source, word)) << word;
    }
    EXPECT_EQ(source.IsPlaying(), c.playing);
    EXPECT_NEAR(source.Time(), c.time, 1e-6);
    EXPECT_EQ(w.Events(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Audio, SourceScript,
                         testing::Values(
                             // Paused and resumed: carries on from where it was.
                             SourceCase{"Play 4 Pause 10 UnPause 2", true, 0.3, "play pause resume"},
                             // Played again: starts over, from a pause too.
                             SourceCase{"Play 4 Play 2", true, 0.1, "play play"},
                             SourceCase{"Play 4 Pause Play 1", true, 0.05, "play pause play"},
                             SourceCase{"Play 4 Stop UnPause 2", false, 0.0, "play stop"},
                             // A one-second clip ends by itself, unless it loops.
                             SourceCase{"Play 25", false, 0.0, "play"},
                             SourceCase{"loop Play 25", true, 0.25, "play"},
                             // Switching the object off stops it; a switched-off source does not start.
                             SourceCase{"Play 4 off on 2", false, 0.0, "play stop"},
                             SourceCase{"off Play on 2", false, 0.0, ""}));

TEST(AudioSource, FieldsReachTheMixerByTheEndOfTheFrame) {
    AudioWorld w;
    AudioSource& source = w.Source(Constant("Hum", 10.0, 0.5f));
    source.loop = true;
    source.Play();
    w.f.Frames(2, FRAME);
    source.pitch = 2;
    source.volume = 0.5f;
    w.f.Frames(2, FRAME);  // changed between frames: both frames play at the new pitch
    EXPECT_NEAR(source.Time(), 0.1 + 2 * 0.1, 1e-6);

    // Past the short volume glide, the mix carries the new volume.
    constexpr size_t MIXED = 512;
    std::vector<float> out(2 * MIXED);
    w.audio.Mixer().Mix(out.data(), MIXED);
    EXPECT_FLOAT_EQ(out.back(), 0.25f);

    // Muted: silent but still moving on, so unmuting comes back in time with the game.
    source.mute = true;
    w.f.Frames(1, FRAME);
    double before = source.Time();
    w.audio.Mixer().Mix(out.data(), MIXED);
    EXPECT_FLOAT_EQ(out.back(), 0.0f);
    w.f.Frames(1, FRAME);
    EXPECT_NEAR(source.Time() - before, 2 * (double(MIXED) / AudioClip::SAMPLE_RATE + FRAME),
                1e-6);  // pitch 2
    EXPECT_TRUE(source.IsPlaying());
}

TEST(AudioSource, SoundsGoOnWhileGameTimeIsFrozen) {
    AudioWorld w;
    AudioSource& click = w.Source(Constant("Click", 1.0, 0.1f));
    w.f.engine.clock.timeScale = 0;
    click.Play();
    w.f.Frames(4, FRAME);
    EXPECT_NEAR(click.Time(), 0.2, 1e-6);
}

TEST(AudioSource, PlayOnAwakePlaysWhenSwitchedOn) {
    AudioWorld w;
    Scene& scene = w.f.scene();
    scene.BeginConstruction();
    GameObject& car = scene.CreateObject("Car");
    AudioSource& engine = car.AddComponent<AudioSource>();
    engine.clip = Constant("Engine", 1.0, 0.1f);
    engine.loop = true;
    engine.playOnAwake = true;
    scene.EndConstruction({&car});
    EXPECT_TRUE(engine.IsPlaying());
    w.f.Frames(4, FRAME);
    car.SetActive(false);
    EXPECT_FALSE(engine.IsPlaying());
    car.SetActive(true);
    EXPECT_TRUE(engine.IsPlaying());
    EXPECT_DOUBLE_EQ(engine.Time(), 0.0);
    EXPECT_EQ(w.Events(), "play stop play");
}

TEST(AudioSource, DestroyedSourceFallsSilent) {
    AudioWorld w;
    AudioSource& source = w.Source(Constant("Boom", 1.0, 0.1f));
    source.Play();
    w.f.scene().Destroy(source.Object());
    w.f.Frames(1, FRAME);
    EXPECT_EQ(w.audio.Mixer().PlayingCount(), 0u);
    EXPECT_EQ(w.Events(), "play stop");
}

// The program declares the system after its engine; sources may outlive it.
TEST(AudioSystem, MadeForAnEngineTakesItselfOutWhenGone) {
    test::EngineFixture f;
    auto audio = std::make_unique<AudioSystem>(AudioBackend::Null, f.engine);
    ASSERT_EQ(f.engine.FindSystem<AudioSystem>(), audio.get());
    AudioSource& source = f.scene().CreateObject("Speaker").AddComponent<AudioSource>();
    source.clip = Constant("Hum", 1.0, 0.1f);
    source.Play();
    f.Frames(2, FRAME);
    EXPECT_NEAR(source.Time(), 0.1, 1e-6);
    audio.reset();
    EXPECT_EQ(f.engine.FindSystem<AudioSystem>(), nullptr);
    f.Frames(2, FRAME);
    source.Pause();
    EXPECT_TRUE(source.IsPaused());
}

TEST(AudioSource, MadeBeforeTheSystemPlaysOnceItIsThere) {
    test::EngineFixture f;
    AudioSource& source = f.scene().CreateObject("Speaker").AddComponent<AudioSource>();
    source.clip = Constant("Hum", 1.0, 0.1f);
    source.volume = 0.5f;
    testing::internal::CaptureStderr();
    source.Play();  // no system yet: silent, and it says so (once per run)
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(source.IsPlaying());
    AudioSystem audio(AudioBackend::Null, f.engine);
    source.Play();
    f.Frames(2, FRAME);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.1, 1e-6);
    std::vector<float> out(2 * 512);
    audio.Mixer().Mix(out.data(), 512);
    EXPECT_FLOAT_EQ(out.back(), 0.05f);
}

TEST(AudioSource, IsRegisteredForTemplates) {
    const TypeInfo* type = TypeRegistry::Get().Find("AudioSource");
    ASSERT_NE(type, nullptr);
    for (const char* field : {"clip", "volume", "pitch", "loop", "playOnAwake", "mute"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
    for (const char* op : {"Play", "Pause", "UnPause", "Stop"}) EXPECT_NE(type->FindOp(op), nullptr) << op;
}

}  // namespace
}  // namespace eng
