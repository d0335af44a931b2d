#include "game/presentation/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "tests/game/presentation/SoundRig.h"

namespace {

using Events = std::vector<std::string>;
using test::SoundRig;

struct GateCase {
    const char* op;
    bool sounds;
    bool music;
    Events heard;
};

class SoundGate : public testing::TestWithParam<GateCase> {};

// Every interface sound follows the sound-effects setting only; the music setting plays no part.
TEST_P(SoundGate, PlaysOnlyWithSoundEffectsOn) {
    const GateCase& c = GetParam();
    SoundRig rig(c.sounds, c.music);
    ASSERT_TRUE(eng::TypeRegistry::Get().Call(*rig.sound, c.op));
    EXPECT_EQ(rig.Events(), c.heard);
    EXPECT_FALSE(rig.Music().IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Sounds, SoundGate,
                         testing::Values(GateCase{"PlayGoSound", true, false, {"play Go"}},
                                         GateCase{"PlayPublicCheersSound", true, false, {"play Cheers"}},
                                         GateCase{"PlayCarUnlockSound", true, true, {"play Unlock"}},
                                         GateCase{"PlayButtonClickSound", true, true, {"play Click"}},
                                         GateCase{"PlayGoSound", false, true, {}},
                                         GateCase{"PlayPublicCheersSound", false, true, {}},
                                         GateCase{"PlayCarUnlockSound", false, false, {}},
                                         GateCase{"PlayButtonClickSound", false, true, {}}));

TEST(SoundManager, SharedSourceCutsOffItsSoundsButClicksNever) {
    SoundRig rig;
    rig.sound->PlayGoSound();
    rig.f.Frames(6);
    rig.sound->PlayButtonClickSound();
    // The click has its own source: the go sound plays on beside it.
    EXPECT_EQ(rig.audio.Mixer().PlayingCount(), 2u);
    rig.f.Frames(12);
    EXPECT_TRUE(rig.Shared().IsPlaying());
    EXPECT_EQ(rig.Shared().clip, rig.sound->goClip);

    // Cheers and unlock take the go sound's place: one voice plays, the latest.
    rig.sound->PlayPublicCheersSound();
    rig.sound->PlayCarUnlockSound();
    EXPECT_EQ(rig.audio.Mixer().PlayingCount(), 1u);
    EXPECT_EQ(rig.Shared().clip, rig.sound->carUnlockClip);
    // An unlock right after another restarts it from the start.
    rig.f.Frames(6);
    rig.sound->PlayCarUnlockSound();
    EXPECT_DOUBLE_EQ(rig.Shared().Time(), 0.0);
    EXPECT_EQ(rig.Events(), (Events{"play Go", "play Click", "play Cheers", "play Unlock", "play Unlock"}));
}

TEST(SoundManager, MusicResumesWherePaused) {
    SoundRig rig;
    rig.sound->EnableGameMusic(true);
    rig.f.Frames(30);
    rig.sound->EnableGameMusic(false);
    const double pausedAt = rig.Music().Time();
    EXPECT_GT(pausedAt, 0.4);
    rig.f.Frames(30);
    rig.sound->EnableGameMusic(true);
    EXPECT_DOUBLE_EQ(rig.Music().Time(), pausedAt);
    // Asked to play while playing, it carries on instead of starting over.
    rig.f.Frames(6);
    rig.sound->EnableGameMusic(true);
    EXPECT_GT(rig.Music().Time(), pausedAt);
    EXPECT_EQ(rig.Events(), (Events{"play Music", "pause Music", "resume Music"}));
}

TEST(SoundManager, MusicOffLeavesTheSourceAlone) {
    SoundRig rig(true, false);
    rig.sound->EnableGameMusic(true);
    EXPECT_FALSE(rig.Music().IsPlaying());

    // Switched off while it plays, the music goes on until something pauses it while on.
    rig.game->isEnableMusic = true;
    rig.sound->EnableGameMusic(true);
    rig.game->isEnableMusic = false;
    rig.sound->EnableGameMusic(false);
    EXPECT_TRUE(rig.Music().IsPlaying());
    EXPECT_EQ(rig.Events(), (Events{"play Music"}));
}

}  // namespace
