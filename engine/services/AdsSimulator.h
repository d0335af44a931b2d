// An ads SDK that serves made-up ads: loads finish on a worker thread after a set latency and
// fill with a set probability; a shown ad plays for a set time. Events reach the game only
// through Engine::Post, so they are raised in the input phase of a frame, on the main thread.
//
// Headless, every time counts on the game clock's unscaled time (the game stands still while a
// video plays, the video does not) and the worker is waited for at the end of the frame in
// which a load becomes due, so each event lands on a frame fixed by the seed and the settings.
// Windowed, loads finish after real time and the player closes a shown ad through the overlay.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/services/Ads.h"

namespace eng {

class Engine;

class AdsSimulator : public MobileAds, public EngineSystem {
public:
    enum class Viewer {
        Player,      // the overlay's close button decides (windowed); headless it acts as Watch
        Watch,       // watches to the reward, then closes
        CloseEarly,  // closes halfway, before the reward
        ClickAd,     // taps the ad halfway (leaves the application), then watches to the reward
        Lost,        // a video that never ends: no reward and no close, until the app dismisses it
    };
    struct Settings {
        double latencySeconds = 1.0;
        double fillRate = 1.0;  // chance that a load fills, 0..1
        Viewer viewer = Viewer::Player;
        double videoSeconds = 5.0;         // playback until the reward
        double interstitialSeconds = 3.0;  // how long an auto viewer looks at an interstitial
        Reward reward{"coins", 1.0};
        uint64_t seed = 1;
        bool headless = true;
        // Times on the game clock as headless, in the window too: a recorded or replayed window
        // run then meets its ads on the same frames as its headless replay.
        bool gameClock = false;
        // Where threads cannot be started (the web) loads are answered on the main thread, at
        // the end of the first frame after they are due.
        bool workerThread = true;
    };

    enum class AdKind { None, Interstitial, RewardedVideo };
    // What the window's overlay draws while an ad is shown.
    struct Overlay {
        bool showing = false;
        AdKind kind = AdKind::None;
        double secondsLeft = 0;     // until the reward (video) or the end (interstitial)
        bool rewardEarned = false;  // the video ran to its end
    };

    // The engine must outlive the simulator.
    AdsSimulator(Engine& engine, Settings settings);
    ~AdsSimulator() override;
    AdsSimulator(const AdsSimulator&) = delete;
    AdsSimulator& operator=(const AdsSimulator&) = delete;

    void Initialize(std::string_view appId) override;
    std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override;
    RewardedVideoAd& RewardedVideo() override;

    Overlay CurrentOverlay() const;
    // The viewer closes the shown ad (the overlay's close button). Nothing when none is shown.
    void Close();
    // The viewer taps the shown video: the SDK reports leaving the application.
    void ClickAd();
    // The app takes the screen back from the shown video (RewardedVideoAd::Dismiss).
    void DismissVideo();

    const Settings& GetSettings() const { return settings; }
    bool Initialized() const { return !appId.empty(); }

    void OnEndFrame(Engine&) override;

    // Parses "player", "watch", "close-early", "click", "lost"; false for anything else.
    static bool ParseViewer(std::string_view text, Viewer& viewer);

private:
    class Interstitial;
    class Video;
    enum class Slot { Idle, Loading, Loaded, Failed };
    struct Job {
        uint64_t loadNumber = 0;
        double due = 0;
        bool forcedFailure = false;
        bool isVideo = false;
        std::string message;
        std::weak_ptr<Interstitial> interstitial;  // empty for the rewarded video
    };

    void StartLoad(const std::weak_ptr<Interstitial>& interstitial, const AdRequest& request,
                   std::string_view adUnitId);
    void Show(AdKind kind, std::shared_ptr<Interstitial> interstitial);
    // A load's answer, waiting for the main thread.
    struct Answer {
        uint64_t loadNumber = 0;
        bool isVideo = false;
        bool filled = false;
        std::string message;
        std::weak_ptr<Interstitial> interstitial;
    };
    void Finish(const Job& job, bool filled, const std::string& message);
    void AnswerNext();
    // The answer to the ad's load, unless the ad has moved on to another load since.
    template <class Ad>
    static void Settle(Ad& ad, const Answer& answer, const char* kind);
    void Deliver(std::function<void()> raise);
    double Now() const;
    bool OnGameClock() const { return settings.headless || settings.gameClock; }
    void WorkerLoop();
    void Serve(const Job& job);
    void ServeDueOnMainThread();

    Engine& engine;
    Settings settings;
    std::string appId;
    std::unique_ptr<Video> video;
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    uint64_t serial = 0;  // among the simulators of the process (a load's answer names it)
    uint64_t loads = 0;

    // The shown ad (main thread only).
    AdKind showingKind = AdKind::None;
    std::shared_ptr<Interstitial> showingInterstitial;
    double shownAt = 0;
    bool rewardEarned = false;
    bool clicked = false;

    // Headless loads wait here until their due time, then go to the worker.
    std::vector<Job> waiting;

    std::mutex mutex;
    std::condition_variable wake;
    // Answers in the order their calls were posted, one call each (under answersMutex); the
    // loads served in one pass of the worker (its own). Kept, so that an answer arriving in a
    // match takes nothing from the heap.
    std::mutex answersMutex;
    std::vector<Answer> answers;
    std::vector<Job> serving;
    std::vector<Job> servingHere;  // the same on the main thread, without a worker
    std::condition_variable finished;
    std::deque<Job> jobs;
    uint64_t handedOver = 0;
    uint64_t completed = 0;
    bool stopping = false;
    std::thread worker;
};

}  // namespace eng
