/*
 * Steps confetti objects through frames of 1/60 s and checks that one clip from the list starts,
 * that the object destroys itself when its time is up, and that the shipped template does both.
 * The tests keep handles, which read as false once the object is destroyed.
 */
#include "game/presentation/ConfettiFirework.h"

#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "tests/game/presentation/SoundRig.h"

namespace {

struct Firework {
    eng::Ref<eng::GameObject> object;
    eng::Ref<eng::AudioSource> source;
};

Firework Burst(test::SoundRig& rig) {
    eng::GameObject& o = rig.f.scene().CreateObject("Confetti");
    eng::AudioSource& source = o.AddComponent<eng::AudioSource>();
    auto& firework = o.AddComponent<kurvo::ConfettiFirework>();
    firework.removeAfterTime = 1.0f;
    firework.fireworkClips = {test::ToneClip("PopA", 0.5), test::ToneClip("PopB", 0.5)};
    return {&o, &source};
}

TEST(ConfettiFirework, PlaysOneFireworkAndRemovesItself) {
    test::SoundRig rig;
    Firework fw = Burst(rig);
    rig.f.Frames(1);
    ASSERT_EQ(rig.Events().size(), 1u);
    EXPECT_TRUE(rig.Events()[0] == "play PopA" || rig.Events()[0] == "play PopB") << rig.Events()[0];
    // 58 frames in all, about 0.97 s of the 1 s life; the next four reach about 1.03 s, past its
    // end.
    rig.f.Frames(57);
    EXPECT_TRUE(fw.object);
    rig.f.Frames(4);
    EXPECT_FALSE(fw.object);
}

TEST(ConfettiFirework, SilentWithSoundEffectsOffAndStillRemoved) {
    test::SoundRig rig(false, true);
    Firework fw = Burst(rig);
    rig.f.Frames(1);
    EXPECT_FALSE(fw.source->enabled());
    EXPECT_TRUE(rig.Events().empty());
    // Frozen time holds the effect; its life time is on game time.
    rig.f.engine.clock.timeScale = 0;
    // Two seconds' worth of frames, twice the life time, add nothing to its age while the scale is
    // 0.
    rig.f.Frames(120);
    EXPECT_TRUE(fw.object);
    rig.f.engine.clock.timeScale = 1;
    rig.f.Frames(61);
    EXPECT_FALSE(fw.object);
}

TEST(ConfettiFirework, TheGamesConfettiPlaysOneOfItsFireworks) {
    test::SoundRig rig;
    std::string error;
    eng::GameObject* confetti = eng::Instantiate("@templates/effects/ConfettiRainbow", eng::Vec3(0),
                                                 eng::Quat(1, 0, 0, 0), nullptr, &error);
    ASSERT_NE(confetti, nullptr) << error;
    eng::Ref<eng::GameObject> alive = confetti;
    rig.f.Frames(1);
    const std::vector<std::string> heard = rig.Events();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0] == "play Fireworks" || heard[0] == "play FireworksBurst") << heard[0];
    // The template keeps its own life time, which must end within these 171 frames, or 2.85 s.
    rig.f.Frames(170);
    EXPECT_FALSE(alive);
}

}  // namespace
