/*
 * Runs the ad controller against simulated ads and checks what an ad does to the game clock, the
 * music and the log. The viewer's behaviour and the fill rate go into the fixture before the
 * controller exists, so they are fixed for the life of a rig. Loads, openings and closes arrive
 * over later frames; a test therefore builds the rig, lets frames pass until a log line or a
 * loaded state shows up, acts, and waits again before it checks. The log lines come from a
 * recorder that the rig owns.
 */
#include "game/ads/AdMobAdsController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "game/presentation/SoundManager.h"
#include "game/state/GameManager.h"
#include "tests/support/GameFixture.h"

namespace {

using Viewer = eng::AdsSimulator::Viewer;

eng::AdsSimulator::Settings Ads(Viewer viewer, double fill = 1.0) {
    auto s = test::GameFixture::AdsSettings();
    s.viewer = viewer;
    s.fillRate = fill;
    return s;
}

// The ad controller beside the game state and a sound manager whose music is playing.
struct AdsRig : test::GameFixture {
    eng::AudioSystem audio{eng::AudioBackend::Null};
    kurvo::AdMobAdsController* controller = nullptr;
    eng::AudioSource* music = nullptr;
    std::vector<std::string> lines;
    int recorder = 0;

    // The base takes the ad settings first, and the objects below are made on the fixture it sets
    // up. The music starts playing even when musicOn is false, so a test of that case has to pause
    // it itself.
    explicit AdsRig(Viewer viewer, bool musicOn = true, double fill = 1.0)
        : test::GameFixture(Ads(viewer, fill)) {
        engine.AddSystem(audio);
        recorder = eng::Log::AddRecorder([this](const std::string& line) { lines.push_back(line); });
        auto& state = scene().CreateObject("GameManager").AddComponent<kurvo::GameManager>();
        state.isEnableMusic = musicOn;
        auto& sounds = scene().CreateObject("SoundManager");
        music = &scene().CreateObject("Music", &sounds.GetTransform()).AddComponent<eng::AudioSource>();
        music->clip = std::make_shared<const eng::AudioClip>("Music", 1, std::vector<float>(44100 * 4, 0.1f));
        // Looped, as a clip that ran out during a long wait would look like music the controller
        // had paused.
        music->loop = true;
        sounds.AddComponent<kurvo::SoundManager>().gameMusicAS = music;
        music->Play();
        controller = &scene().CreateObject("Ads").AddComponent<kurvo::AdMobAdsController>();
    }
    // The recorder holds this rig's address, and the engine, part of the base, outlives the audio
    // member; both are taken out before the members are destroyed.
    ~AdsRig() {
        eng::Log::RemoveRecorder(recorder);
        engine.RemoveSystem(audio);
    }
    // Frames until the condition holds, at most `limit` seconds of frames.
    template <class F>
    bool FramesUntil(F condition, double limit = 20) {
        // The default of 20 s is 1200 frames at 60 a second. The condition is tested before each
        // frame, so one that already holds costs no frame.
        for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
            if (condition()) return true;
            Frames(1);
        }
        return condition();
    }
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    long Count(const std::string& prefix) const {
        // rfind with position 0 can match only at the start of the line, so whatever follows the
        // prefix, such as an error message, does not matter.
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

TEST(AdMobAdsController, StartUpLoadsBothAdsAndBuildsTheSecondNetworkRequests) {
    AdsRig rig(Viewer::Watch);
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.controller->IsAdmobRewardedVideoLoaded(); }));
    EXPECT_TRUE(rig.ads.Initialized());
    ASSERT_TRUE(rig.controller->interstitial);
    EXPECT_TRUE(rig.controller->interstitial->IsLoaded());
    EXPECT_EQ(rig.controller->interstitial->AdUnitId(), kurvo::AdMobAdsController::ANDROID_FULLSCREEN_AD_ID);
    EXPECT_TRUE(rig.Has("HandleInterstitialLoaded event received."));
    EXPECT_TRUE(rig.Has("HandleRewardBasedVideoLoaded event received"));
    const auto& inter = rig.controller->SecondNetworkInterstitialRequest().Mediation();
    const auto& rewarded = rig.controller->SecondNetworkRewardedRequest().Mediation();
    ASSERT_EQ(inter.size(), 1u);
    ASSERT_EQ(rewarded.size(), 1u);
    EXPECT_EQ(inter[0].kind, eng::MediationExtras::Kind::Interstitial);
    EXPECT_EQ(rewarded[0].kind, eng::MediationExtras::Kind::RewardedVideo);
    EXPECT_EQ(inter[0].placements.size(), 1u);
    EXPECT_NE(inter[0].placements[0], rewarded[0].placements[0]);
}

TEST(AdMobAdsController, AnOpenVideoFreezesTheGameAndItsCloseRestoresItAndLoadsTheNext) {
    struct Case {
        const char* name;
        Viewer viewer;
        bool musicOn;
    } cases[] = {
        {"watched", Viewer::Watch, true},
        {"closed early", Viewer::CloseEarly, true},
        {"music off", Viewer::Watch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRig rig(c.viewer, c.musicOn);
        if (!c.musicOn) rig.music->Pause();
        int rewards = 0;
        rig.ads.RewardedVideo().rewarded.Subscribe([&](const eng::Reward&) { ++rewards; });
        ASSERT_TRUE(rig.FramesUntil([&] { return rig.controller->IsAdmobRewardedVideoLoaded(); }));
        rig.controller->ShowAdmobRewardBasedVideo();
        ASSERT_TRUE(rig.FramesUntil([&] { return rig.Has("HandleRewardBasedVideoOpened event received"); }));
        EXPECT_EQ(rig.engine.clock.timeScale, 0);
        EXPECT_FALSE(rig.music->IsPlaying());
        // Frames go on with the time scale at 0, so a close that waited on scaled time would never
        // come and this wait would run out.
        ASSERT_TRUE(rig.FramesUntil([&] { return rig.Has("HandleRewardBasedVideoClosed event received"); }));
        EXPECT_EQ(rig.engine.clock.timeScale, 1);
        // With music off the controller leaves the paused music alone.
        EXPECT_EQ(rig.music->IsPlaying(), c.musicOn);
        EXPECT_EQ(rewards, c.viewer == Viewer::Watch ? 1 : 0);
        EXPECT_TRUE(rig.FramesUntil([&] { return rig.controller->IsAdmobRewardedVideoLoaded(); }));
    }
}

TEST(AdMobAdsController, ShowWithNothingLoadedOnlyRequestsALoad) {
    AdsRig rig(Viewer::Watch, true, 0.0);
    const std::string failed = "HandleRewardBasedVideoFailedToLoad event received with message: ";
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.Count(failed) == 1; }));
    rig.controller->ShowAdmobRewardBasedVideo();
    // 180 frames are 3 s: long enough for the requested load to fail as well, which makes two
    // failures with the one from start-up.
    rig.Frames(180);
    EXPECT_EQ(rig.engine.clock.timeScale, 1);
    EXPECT_EQ(rig.Count("HandleRewardBasedVideoOpened"), 0);
    EXPECT_EQ(rig.Count(failed), 2);
}

// One failed load at start-up must not leave the whole session without videos: each failure is
// tried again after 2, 4, 8 ... at most 60 s of the unscaled clock, also while the game stands
// still.
TEST(AdMobAdsController, AFailedLoadIsTriedAgainAfterADelayThatGrowsUpToAMinute) {
    AdsRig rig(Viewer::Watch, true, 0.0);
    std::vector<double> waits;
    std::vector<double> failedAt;
    const int sink = eng::Trace::AddSink([&](const nlohmann::json& e) {
        // Interstitial loads fail at this fill rate too and would mix their waits into the list.
        if (e.value("kind", "") != "ads" || e.value("ad", "") != "rewarded") return;
        const std::string event = e.value("event", "");
        const double now = rig.engine.clock.unscaledTime;
        if (event == "failed to load") failedAt.push_back(now);
        if (event == "retry" && !failedAt.empty()) {
            // 0.05 s is three frames of slack, as a retry can only happen on a frame.
            EXPECT_NEAR(now - failedAt.back(), e.value("after", 0.0), 0.05);
            waits.push_back(e.value("after", 0.0));
        }
    });
    rig.engine.clock.timeScale = 0;  // the retries keep to the unscaled clock
    // The seven waits add up to 2 + 4 + 8 + 16 + 32 + 60 + 60 = 182 s. That leaves 8 s of the 190
    // s run for the loads themselves, and an eighth wait cannot fit.
    rig.Frames(190 * 60);
    eng::Trace::RemoveSink(sink);
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 60, 60}));
    EXPECT_EQ(rig.Count("HandleRewardBasedVideoFailedToLoad"), static_cast<long>(waits.size()))
        << "every failure is followed by its try (the last try still loading)";
}

TEST(AdMobAdsController, AVideoThatNeverReportsItsCloseStillGivesTheGameBack) {
    AdsRig rig(Viewer::Watch);
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.controller->IsAdmobRewardedVideoLoaded(); }));
    auto& video = rig.ads.RewardedVideo();
    // Raised by hand, so no simulated video is running that could report a close.
    video.opening.Raise();
    EXPECT_EQ(rig.engine.clock.timeScale, 0);
    EXPECT_FALSE(rig.music->IsPlaying());
    // Stops 60 frames, 1 s, short of the timeout; the 120 frames further down end 1 s past it.
    rig.Frames(static_cast<int>(kurvo::AdMobAdsController::VIDEO_CLOSE_TIMEOUT * 60) - 60);
    EXPECT_EQ(rig.engine.clock.timeScale, 0);
    rig.Frames(120);
    EXPECT_EQ(rig.engine.clock.timeScale, 1);
    EXPECT_TRUE(rig.music->IsPlaying());
    EXPECT_EQ(rig.Count("Rewarded video reported no close; treated as closed"), 1);
    // A close reported after all changes nothing: here the player has paused in the meantime.
    rig.engine.clock.timeScale = 0;
    video.closed.Raise();
    // Had the late close been handled like a normal one, the scale would be back at 1 and the
    // player's pause lost.
    EXPECT_EQ(rig.engine.clock.timeScale, 0);
}

}  // namespace
