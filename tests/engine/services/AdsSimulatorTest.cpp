/*
 * Drives a simulated ads service through a test engine and checks which events reach the game, in
 * which order and on which frame. Each test builds an engine fixture and a simulator on it, with
 * settings from one helper, then follows Initialize, LoadAd and Show, the order an ad needs to be
 * shown. Answers come back as events while frames are run, so the tests step frames and then
 * compare what was logged with what was expected. The expected numbers imply 60 frames to a
 * simulated second: a 0.5 s load takes 30 frames and a 2 s video 120.
 */
#include "engine/services/AdsSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/NewCalls.h"
#include "tests/support/Recorder.h"

namespace {

using Viewer = eng::AdsSimulator::Viewer;

struct Seen {
    std::string what;
    int64_t frame = 0;
    bool mainThread = false;
};

// Subscribes to every event of the shared video and records name, frame and thread.
struct VideoLog {
    // In the order the events were raised, which is what the tests compare.
    std::vector<Seen> seen;
    // Taken when the log is built, so the log has to be made on the thread that runs the frames.
    std::thread::id mainId = std::this_thread::get_id();
    eng::Engine& engine;

    // The handlers capture this, so a log must stay where it was built for as long as the video
    // can raise events.
    VideoLog(eng::Engine& e, eng::RewardedVideoAd& v) : engine(e) {
        v.loaded.Subscribe([this] { Add("loaded"); });
        v.failedToLoad.Subscribe([this](const std::string& m) { Add("failed: " + m); });
        v.opening.Subscribe([this] { Add("opening"); });
        v.started.Subscribe([this] { Add("started"); });
        v.rewarded.Subscribe(
            [this](const eng::Reward& r) { Add("rewarded " + r.type + " " + std::to_string(r.amount)); });
        v.closed.Subscribe([this] { Add("closed"); });
        v.leftApplication.Subscribe([this] { Add("left application"); });
    }
    // The thread is noted here and checked later by the test, so that a wrong one is reported
    // along with the name of its event.
    void Add(std::string what) {
        seen.push_back({std::move(what), engine.clock.frameCount, std::this_thread::get_id() == mainId});
    }
    // Leaves out frame and thread, so that a whole run can be compared with a plain list of names.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Seen& s : seen) names.push_back(s.what);
        return names;
    }
};

// A fill of 1.0 lets each load succeed and 0.0 makes each fail; the seed matters for values
// between, where the outcome varies from load to load.
eng::AdsSimulator::Settings Headless(Viewer viewer, double fill = 1.0, uint64_t seed = 1) {
    eng::AdsSimulator::Settings s;
    s.latencySeconds = 0.5;
    s.fillRate = fill;
    s.viewer = viewer;
    s.videoSeconds = 2.0;
    // The log writes the amount with std::to_string, which gives six decimals: 2.5 is expected as
    // "2.500000".
    s.reward = {"coins", 2.5};
    s.seed = seed;
    s.headless = true;
    return s;
}

TEST(AdsSimulator, RewardedVideoEventOrderByViewer) {
    struct Case {
        Viewer viewer;
        std::vector<std::string> expected;
    } cases[] = {
        {Viewer::Watch, {"loaded", "opening", "started", "rewarded coins 2.500000", "closed"}},
        {Viewer::CloseEarly, {"loaded", "opening", "started", "closed"}},
        {Viewer::ClickAd,
         {"loaded", "opening", "started", "left application", "rewarded coins 2.500000", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.viewer));
        // A new engine for each viewer starts the frame count afresh, which the check for frame 31
        // below depends on.
        test::EngineFixture fx;
        eng::AdsSimulator ads(fx.engine, Headless(c.viewer));
        ads.Initialize("app");
        eng::RewardedVideoAd& video = ads.RewardedVideo();
        VideoLog log(fx.engine, video);

        video.LoadAd(eng::AdRequest(), "unit");
        EXPECT_TRUE(log.seen.empty()) << "nothing is raised inside the call";
        fx.Frames(60);
        ASSERT_TRUE(video.IsLoaded());
        // Loaded at the end of the frame where 0.5 s have passed, raised in the next one.
        EXPECT_EQ(log.seen.at(0).frame, 31);

        // With scaled time stopped, the reward and the closing can only come if the video counts
        // its 2 s on unscaled time.
        fx.engine.clock.timeScale = 0;  // the game stands still while the video plays
        video.Show();
        // The one entry is still "loaded": Show raises nothing inside the call either, but it uses
        // up the loaded ad at once.
        EXPECT_EQ(log.seen.size(), 1u);
        EXPECT_FALSE(video.IsLoaded());
        // 200 frames are about 3.3 s, enough for the 2 s video and the events that follow it.
        fx.Frames(200);
        EXPECT_EQ(log.Names(), c.expected);
        for (const Seen& s : log.seen) EXPECT_TRUE(s.mainThread) << s.what;
        EXPECT_FALSE(ads.CurrentOverlay().showing);
    }
}

// Covers the three moments at which there is nothing to show: before a load, during one and after
// a failed one. The single failure expected at the end is the answer to the one LoadAd, so none of
// the three Show calls added an event.
TEST(AdsSimulator, ShowWithNothingLoadedRaisesNothing) {
    test::EngineFixture fx;
    eng::AdsSimulator ads(fx.engine, Headless(Viewer::Watch, 0.0));
    ads.Initialize("app");
    eng::RewardedVideoAd& video = ads.RewardedVideo();
    VideoLog log(fx.engine, video);

    video.Show();
    fx.Frames(30);
    EXPECT_TRUE(log.seen.empty());

    video.LoadAd(eng::AdRequest(), "unit");
    video.Show();  // still loading
    fx.Frames(60);
    video.Show();  // the load failed
    fx.Frames(200);
    EXPECT_EQ(log.Names(), std::vector<std::string>{"failed: No fill"});
    EXPECT_FALSE(ads.CurrentOverlay().showing);
}

TEST(AdsSimulator, SameSeedGivesTheSameFramesAndFills) {
    // Returns one string for each event, such as "31 loaded", so comparing two trails compares
    // frames and outcomes together.
    auto run = [](uint64_t seed, bool workerThread = true) {
        test::EngineFixture fx;
        eng::AdsSimulator::Settings settings = Headless(Viewer::Watch, 0.5, seed);
        settings.workerThread = workerThread;
        eng::AdsSimulator ads(fx.engine, settings);
        ads.Initialize("app");
        eng::RewardedVideoAd& video = ads.RewardedVideo();
        // The log subscribes before the handlers below and handlers run in subscription order, so
        // an event is written down before its handler loads or shows again.
        VideoLog log(fx.engine, video);
        // Reload after every answer, as the game does after a failure is followed by a show.
        video.failedToLoad.Subscribe([&](const std::string&) { video.LoadAd(eng::AdRequest(), "unit"); });
        video.loaded.Subscribe([&] { video.Show(); });
        video.closed.Subscribe([&] { video.LoadAd(eng::AdRequest(), "unit"); });
        // Starts the chain; from here the handlers keep it going, as a failure or a closed video
        // leads to the next load.
        video.LoadAd(eng::AdRequest(), "unit");
        // 1500 frames are 25 s, room for several videos at roughly 2.5 s for a load and its video.
        fx.Frames(1500);
        std::vector<std::string> trail;
        for (const Seen& s : log.seen) trail.push_back(std::to_string(s.frame) + " " + s.what);
        return trail;
    };
    const auto first = run(7);
    EXPECT_EQ(first, run(7));
    // Answered on the main thread (the web), every event lands on the same frame.
    EXPECT_EQ(first, run(7, false));
    // Two empty trails would be equal too, so the run must have produced a fair number of events.
    ASSERT_GT(first.size(), 20u);
    // Entries begin with the frame number, so only their ends can be matched against an event
    // name.
    const auto count = [&](const std::string& what) {
        return std::count_if(first.begin(), first.end(),
                             [&](const std::string& s) { return s.ends_with(what); });
    };
    // Both outcomes must occur, or the equal trails would say nothing about the fills being
    // repeated.
    EXPECT_GT(count("failed: No fill"), 0);
    EXPECT_GT(count("closed"), 0);
}

TEST(AdsSimulator, InterstitialsAreSeparateObjects) {
    test::EngineFixture fx;
    eng::AdsSimulator ads(fx.engine, Headless(Viewer::Watch));
    std::vector<std::string> seen;
    // The name is captured by value because the handlers outlive this call, while the shared list
    // is captured by reference.
    auto watch = [&](eng::InterstitialAd& ad, const std::string& name) {
        ad.loaded.Subscribe([&seen, name] { seen.push_back(name + " loaded"); });
        ad.failedToLoad.Subscribe(
            [&seen, name](const std::string& m) { seen.push_back(name + " failed: " + m); });
        ad.closed.Subscribe([&seen, name] { seen.push_back(name + " closed"); });
    };
    auto early = ads.CreateInterstitial("unit");
    watch(*early, "early");
    early->LoadAd(eng::AdRequest());  // before Initialize
    // Run before Initialize, so that the early load is answered while the service is still not
    // initialised.
    fx.Frames(60);

    ads.Initialize("app");
    auto first = ads.CreateInterstitial("unit");
    watch(*first, "first");
    eng::AdRequest withExtras;
    withExtras.AddMediationExtras({eng::MediationExtras::Kind::Interstitial, {"interstitialVideo"}});
    first->LoadAd(withExtras);
    fx.Frames(60);
    ASSERT_TRUE(first->IsLoaded());
    auto second = ads.CreateInterstitial("unit");
    watch(*second, "second");
    // The first ad is loaded at this point, so a loaded state shared between the objects would
    // show here.
    EXPECT_FALSE(second->IsLoaded());
    first->Show();
    EXPECT_EQ(ads.CurrentOverlay().kind, eng::AdsSimulator::AdKind::Interstitial);
    fx.Frames(400);
    // No entry begins with "second": neither the load nor the closing of the first ad reached the
    // other object's handlers.
    EXPECT_EQ(seen, (std::vector<std::string>{"early failed: Mobile ads SDK is not initialised",
                                              "first loaded", "first closed"}));
    EXPECT_FALSE(first->IsLoaded());
}

TEST(AdsSimulator, WindowedPlayerClosesThroughTheOverlay) {
    // With the worker thread (desktop) and without it (web: loads answered at the end of a frame).
    for (bool workerThread : {true, false}) {
        SCOPED_TRACE(workerThread ? "worker thread" : "main thread");
        test::EngineFixture fx;
        fx.engine.headless = false;
        eng::AdsSimulator::Settings s = Headless(Viewer::Player);
        s.headless = false;
        s.latencySeconds = 0.02;
        s.videoSeconds = 1.0;
        s.workerThread = workerThread;
        eng::AdsSimulator ads(fx.engine, s);
        ads.Initialize("app");
        eng::RewardedVideoAd& video = ads.RewardedVideo();
        VideoLog log(fx.engine, video);

        // The same video object serves both rounds, so the second also shows that it can be loaded
        // again after being closed.
        for (int round = 0; round < 2; ++round) {
            video.LoadAd(eng::AdRequest(), "unit");
            // The sleep gives a worker thread real time to answer. The limit of 500 tries, at
            // least a second in all, turns a missing answer into a failed check instead of a hang.
            for (int i = 0; i < 500 && !video.IsLoaded(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                fx.Frames(1);
            }
            ASSERT_TRUE(video.IsLoaded());
            video.Show();
            // 6 frames are 0.1 s, which leaves 0.9 s of the 1 s video and no reward yet. 90 frames
            // are 1.5 s: the reward is earned, but the overlay stays up until Close is called.
            fx.Frames(round == 0 ? 6 : 90);  // the second time the countdown runs out first
            eng::AdsSimulator::Overlay o = ads.CurrentOverlay();
            EXPECT_TRUE(o.showing);
            EXPECT_EQ(o.kind, eng::AdsSimulator::AdKind::RewardedVideo);
            EXPECT_EQ(o.rewardEarned, round == 1);
            if (round == 0) {
                EXPECT_NEAR(o.secondsLeft, 0.9, 0.01);
            }
            ads.Close();
            // Lets the closed event come out before the next round loads again.
            fx.Frames(2);
        }
        EXPECT_EQ(log.Names(),
                  (std::vector<std::string>{"loaded", "opening", "started", "closed", "loaded", "opening",
                                            "started", "rewarded coins 2.500000", "closed"}));
        for (const Seen& seen : log.seen) EXPECT_TRUE(seen.mainThread) << seen.what;
    }
}

TEST(AdsSimulator, EventsOfADestroyedSimulatorAreDropped) {
    test::EngineFixture fx;
    // Declared outside the block, so the handler's reference would still be valid if the event
    // were raised after the simulator is gone.
    int raised = 0;
    {
        eng::AdsSimulator ads(fx.engine, Headless(Viewer::Watch));
        ads.Initialize("app");
        ads.RewardedVideo().loaded.Subscribe([&] { ++raised; });
        ads.RewardedVideo().LoadAd(eng::AdRequest(), "unit");
        fx.Frames(30);  // the answer is queued for the next frame
        // Makes sure the answer is still waiting when the block ends; had it been raised already,
        // the test would prove nothing.
        ASSERT_EQ(raised, 0);
    }
    fx.Frames(5);
    EXPECT_EQ(raised, 0);
}

// A load is asked for between matches; its answer comes in the middle of one and then takes
// nothing from the heap (served on the main thread here, so that this thread's count has it all).
TEST(AdsSimulator, ALoadsAnswerTakesNothingFromTheHeapOnceOneHasCome) {
    test::EngineFixture fx;
    eng::AdsSimulator::Settings settings = Headless(Viewer::Watch);
    settings.workerThread = false;
    eng::AdsSimulator ads(fx.engine, settings);
    ads.Initialize("app");
    int loaded = 0;
    long calls = 0;
    std::vector<std::shared_ptr<eng::InterstitialAd>> made;
    // The count is overwritten by each load, so the final check concerns the third alone; the
    // earlier ones may still allocate.
    for (int load = 0; load < 3; ++load) {
        std::shared_ptr<eng::InterstitialAd>& ad = made.emplace_back(ads.CreateInterstitial("unit"));
        ad->loaded.Subscribe([&] { ++loaded; });
        ad->LoadAd(eng::AdRequest());
        // Read after LoadAd, so what the request itself allocates is left out and only the 40
        // frames that bring the answer are counted.
        const long before = test::NewCalls();
        fx.Frames(40);
        calls = test::NewCalls() - before;
    }
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(calls, 0);
}

}  // namespace
