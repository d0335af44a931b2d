/*
 * Plays the part of an ads SDK: a load request becomes a numbered job with a due time, and once
 * due it is served with a fill or a failure. The answer goes into a list and a posted call brings
 * it back to the main thread, where it moves the ad's slot on and raises its event. A shown ad is
 * separate state, timed on the engine's unscaled clock and advanced at each end of frame according
 * to the chosen viewer. The worker shares the job queue, the counters and the stop flag under one
 * mutex and the answers under another; slots, waiting loads and the shown ad belong to the main
 * thread.
 */
#include "engine/services/AdsSimulator.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace eng {
namespace {
constexpr const char* NO_FILL = "No fill";
constexpr const char* NOT_INITIALISED = "Mobile ads SDK is not initialised";
constexpr const char* NO_AD_UNIT = "No ad unit id";

// Monotonic, so setting the computer's clock does not move a due time. The origin means nothing;
// only compare or subtract values from this function.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* KindName(AdsSimulator::AdKind kind) {
    switch (kind) {
        case AdsSimulator::AdKind::Interstitial:
            return "interstitial";
        case AdsSimulator::AdKind::RewardedVideo:
            return "rewarded";
        case AdsSimulator::AdKind::None:
            break;
    }
    return "none";
}

// The caller has built `fields` before the check for an active trace can return, so a call that
// must stay cheap has to test Trace::Active() itself first.
void TraceAds(const char* what, const char* kind, nlohmann::json fields = nlohmann::json::object()) {
    if (!Trace::Active()) return;
    fields["event"] = what;
    fields["ad"] = kind;
    Trace::Emit("ads", std::move(fields));
}
// A load's answer arrives in the middle of a match: its fields are built only for a trace.
void TraceAdsLoad(const char* what, const char* kind, uint64_t load) {
    if (Trace::Active()) TraceAds(what, kind, {{"load", load}});
}
// The simulators alive now, each with the serial it was made with. A posted answer names its
// simulator by address and serial, small and plain enough for the posted call to hold without
// the heap, and finds it missing once it is gone (another one made at the same address has
// another serial).
struct Living {
    // Guards both the list and the next serial, since simulators register and leave here while
    // posted calls look them up.
    std::mutex lock;
    std::vector<std::pair<const AdsSimulator*, uint64_t>> list;
    uint64_t next = 1;
};
Living& Alive() {
    static Living* living = new Living;  // never destroyed: a late call may still look
    return *living;
}
}  // namespace

// Must be owned by a shared_ptr, as CreateInterstitial makes it. A load holds it weakly, so an ad
// the game has dropped is not kept alive by its pending answer; showing it takes a strong
// reference, so it lives until it is closed.
class AdsSimulator::Interstitial : public InterstitialAd, public std::enable_shared_from_this<Interstitial> {
public:
    Interstitial(AdsSimulator& owner, std::string unit) : sim(owner), unitId(std::move(unit)) {}
    const std::string& AdUnitId() const override { return unitId; }
    void LoadAd(const AdRequest& request) override { sim.StartLoad(weak_from_this(), request, unitId); }
    bool IsLoaded() const override { return slot == Slot::Loaded; }
    void Show() override { sim.Show(AdKind::Interstitial, shared_from_this()); }

    AdsSimulator& sim;
    std::string unitId;
    Slot slot = Slot::Idle;
    // The number of the last accepted load. Real loads count from 1, so the initial 0 matches no
    // answer.
    uint64_t loadNumber = 0;
};

// Owned by the simulator for its whole life, so it needs no weak reference: StartLoad takes an
// empty pointer to mean this video.
class AdsSimulator::Video : public RewardedVideoAd {
public:
    explicit Video(AdsSimulator& owner) : sim(owner) {}
    void LoadAd(const AdRequest& request, std::string_view adUnitId) override {
        sim.StartLoad({}, request, adUnitId);
    }
    bool IsLoaded() const override { return slot == Slot::Loaded; }
    void Show() override { sim.Show(AdKind::RewardedVideo, nullptr); }
    void Dismiss() override { sim.DismissVideo(); }

    AdsSimulator& sim;
    Slot slot = Slot::Idle;
    uint64_t loadNumber = 0;
};

AdsSimulator::AdsSimulator(Engine& e, Settings s)
    : engine(e), settings(std::move(s)), video(std::make_unique<Video>(*this)) {
    settings.fillRate = std::clamp(settings.fillRate, 0.0, 1.0);
    settings.latencySeconds = std::max(0.0, settings.latencySeconds);
    // Clearing and erasing keep a vector's capacity, so up to 16 entries at a time fit without
    // growing these lists.
    answers.reserve(16);
    serving.reserve(16);
    servingHere.reserve(16);
    if (settings.headless && settings.viewer == Viewer::Player)
        settings.viewer = Viewer::Watch;  // nobody to press close
    // The worker first: when it cannot start (no memory left) the simulator is not left
    // registered with the engine as it unwinds.
    if (settings.workerThread) worker = std::thread([this] { WorkerLoop(); });
    engine.AddSystem(*this);
    // Before any load is asked for, so every answer names this serial.
    Living& living = Alive();
    std::lock_guard<std::mutex> lock(living.lock);
    // The worker is already running, but it reads the serial only when finishing a job, and jobs
    // arrive through the mutex after construction.
    serial = living.next++;
    living.list.emplace_back(this, serial);
}

AdsSimulator::~AdsSimulator() {
    {
        // Set under the worker's mutex so that the change cannot fall between its check of the
        // flag and its wait, which would lose the wake-up and leave join() hanging. Jobs not yet
        // taken are dropped.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
    engine.RemoveSystem(*this);
    Living& living = Alive();
    std::lock_guard<std::mutex> lock(living.lock);
    // From here on, load answers still in the engine's queue find no entry and return without
    // touching this object.
    std::erase(living.list, std::pair<const AdsSimulator*, uint64_t>(this, serial));
}

// `viewer` is written only on an exact match, so the caller's default survives an unknown word.
bool AdsSimulator::ParseViewer(std::string_view text, Viewer& viewer) {
    struct Name {
        std::string_view text;
        Viewer viewer;
    } names[] = {{"player", Viewer::Player},
                 {"watch", Viewer::Watch},
                 {"close-early", Viewer::CloseEarly},
                 {"click", Viewer::ClickAd},
                 {"lost", Viewer::Lost}};
    for (const Name& n : names)
        if (n.text == text) {
            viewer = n.viewer;
            return true;
        }
    return false;
}

void AdsSimulator::Initialize(std::string_view id) {
    appId = id;
    if (appId.empty()) Log::Engine("ads", "initialised with an empty app id; every load will fail");
    TraceAds("initialize", "none", {{"appId", appId}});
}

std::shared_ptr<InterstitialAd> AdsSimulator::CreateInterstitial(std::string_view adUnitId) {
    return std::make_shared<Interstitial>(*this, std::string(adUnitId));
}

RewardedVideoAd& AdsSimulator::RewardedVideo() {
    return *video;
}

// Shown ads are timed by this clock in every mode; a load's latency uses it only when
// OnGameClock() holds.
double AdsSimulator::Now() const {
    return engine.clock.unscaledTime;
}

void AdsSimulator::StartLoad(const std::weak_ptr<Interstitial>& weakAd, const AdRequest& request,
                             std::string_view adUnitId) {
    std::shared_ptr<Interstitial> ad = weakAd.lock();
    const char* kind = ad ? "interstitial" : "rewarded";
    Slot& slot = ad ? ad->slot : video->slot;
    // Idle and Failed both accept a new load, so a failed ad can be asked for again at once.
    if (slot == Slot::Loading || slot == Slot::Loaded) {
        TraceAds("load ignored", kind, {{"unit", std::string(adUnitId)}});
        return;
    }
    Job job;
    job.loadNumber = ++loads;
    job.isVideo = !ad;
    job.interstitial = weakAd;
    // Decided when the load is asked for: a load made before Initialize fails even if Initialize
    // runs before it is due. The failure still takes the full latency and arrives as an event like
    // any other answer.
    if (!Initialized()) {
        job.forcedFailure = true;
        job.message = NOT_INITIALISED;
    } else if (adUnitId.empty()) {
        job.forcedFailure = true;
        job.message = NO_AD_UNIT;
    }
    slot = Slot::Loading;
    (ad ? ad->loadNumber : video->loadNumber) = job.loadNumber;

    // The placements of all extras are joined into one list for the trace; they have no influence
    // on whether the load fills.
    nlohmann::json placements = nlohmann::json::array();
    for (const MediationExtras& m : request.Mediation())
        for (const std::string& p : m.placements) placements.push_back(p);
    TraceAds("load", kind,
             {{"unit", std::string(adUnitId)}, {"load", job.loadNumber}, {"placements", placements}});

    // On the game clock, or without a worker, the job stays on the main thread until OnEndFrame
    // finds it due: asked for at 12.5 with a latency of 1.0, it is due at 13.5. Otherwise the
    // worker gets it now and sleeps out the real time itself.
    if (OnGameClock() || !settings.workerThread) {
        job.due = (OnGameClock() ? Now() : SteadySeconds()) + settings.latencySeconds;
        waiting.push_back(std::move(job));
    } else {
        job.due = SteadySeconds() + settings.latencySeconds;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }
}

// Holds the mutex except while waiting or serving. Each wake-up, spurious ones included, goes back
// to the top and checks the stop flag and the queue afresh.
void AdsSimulator::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (stopping) return;
        if (jobs.empty()) {
            wake.wait(lock);
            continue;
        }
        std::vector<Job>& due = serving;
        due.clear();
        // OnEndFrame hands over only jobs that are already due, so all are taken without the
        // worker reading the engine's clock.
        if (OnGameClock()) {
            due.assign(jobs.begin(), jobs.end());
            jobs.clear();
        } else {
            const double now = SteadySeconds();
            double earliest = jobs.front().due;
            for (const Job& j : jobs) earliest = std::min(earliest, j.due);
            // Sleeps until the nearest due time: at 10.0 with jobs due at 10.4 and 10.9 it waits
            // up to 0.4 s. A new job wakes it early and the earliest time is worked out again.
            if (earliest > now) {
                wake.wait_for(lock, std::chrono::duration<double>(earliest - now));
                continue;
            }
            for (auto it = jobs.begin(); it != jobs.end();) {
                if (it->due <= now) {
                    due.push_back(std::move(*it));
                    it = jobs.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // `serving` belongs to this thread alone, so the lock can go while answers are posted and
        // the main thread can keep queuing loads.
        lock.unlock();
        for (const Job& job : due) Serve(job);
        lock.lock();
        // Counted only after the answers are posted, because OnEndFrame takes this count as proof
        // that they are in the engine's queue.
        completed += due.size();
        finished.notify_all();
    }
}

void AdsSimulator::Serve(const Job& job) {
    // Each load draws from its own seeded stream, so the answer does not depend on which thread
    // or in which order the loads are served.
    Random draw(settings.seed * 0x9E3779B97F4A7C15ull + job.loadNumber);
    // A rate of 1 fills without drawing and a rate of 0 never fills; at 0.3 a draw of 0.25 fills
    // and one of 0.3 does not.
    const bool filled = !job.forcedFailure && (settings.fillRate >= 1.0 ||
                                               (settings.fillRate > 0 && draw.Value() < settings.fillRate));
    Finish(job, filled, job.forcedFailure ? job.message : std::string(NO_FILL));
}

void AdsSimulator::ServeDueOnMainThread() {
    const double now = OnGameClock() ? Now() : SteadySeconds();
    std::vector<Job>& due = servingHere;
    due.clear();
    for (auto it = waiting.begin(); it != waiting.end();) {
        // The small margin absorbs rounding in a clock summed from frame times: ten steps of 0.1
        // add up to just under 1.0 and must still reach a due time of 1.0.
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (const Job& job : due) Serve(job);
}

void AdsSimulator::Finish(const Job& job, bool filled, const std::string& message) {
    // The answer waits in the kept list; the posted call names the simulator only (see Living).
    // Queued and posted under one lock, so each call takes the answer posted with it.
    std::lock_guard<std::mutex> lock(answersMutex);
    answers.push_back({job.loadNumber, job.isVideo, filled, message, job.interstitial});
    // Post has to queue the call, not run it here: AnswerNext locks answersMutex, which this
    // thread still holds.
    engine.Post([self = this, made = serial] {
        {
            // Held for the lookup only. AnswerNext runs game handlers, and one that makes another
            // simulator needs this same lock.
            Living& living = Alive();
            std::lock_guard<std::mutex> held(living.lock);
            if (std::find(living.list.begin(), living.list.end(),
                          std::pair<const AdsSimulator*, uint64_t>(self, made)) == living.list.end())
                return;
        }
        // Simulators are made and destroyed on the main thread, where this runs: it stays.
        self->AnswerNext();
    });
}

void AdsSimulator::AnswerNext() {
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(answersMutex);
        if (answers.empty()) return;
        // Taken out under the lock and settled after it, so a handler does not hold up the
        // worker's next answer.
        answer = std::move(answers.front());
        answers.erase(answers.begin());
    }
    if (answer.isVideo) {
        Settle(*video, answer, "rewarded");
        return;
    }
    // An interstitial that the game has let go of gets no event; its answer is simply dropped.
    if (const std::shared_ptr<Interstitial> ad = answer.interstitial.lock())
        Settle(*ad, answer, "interstitial");
}

template <class Ad>
void AdsSimulator::Settle(Ad& ad, const Answer& answer, const char* kind) {
    if (ad.loadNumber != answer.loadNumber || ad.slot != Slot::Loading) return;
    // The slot changes before the event is raised, so a handler can show the ad straight away, or
    // ask for another load after a failure.
    ad.slot = answer.filled ? Slot::Loaded : Slot::Failed;
    TraceAdsLoad(answer.filled ? "loaded" : "failed to load", kind, answer.loadNumber);
    if (answer.filled)
        ad.loaded.Raise();
    else
        ad.failedToLoad.Raise(answer.message);
}

void AdsSimulator::Deliver(std::function<void()> raise) {
    // The token dies with the simulator, so a call still queued then does nothing, and `raise` may
    // capture `this`.
    std::weak_ptr<int> alive = lifeToken;
    engine.Post([alive, raise = std::move(raise)] {
        if (alive.lock()) raise();
    });
}

void AdsSimulator::Show(AdKind kind, std::shared_ptr<Interstitial> ad) {
    const bool loaded =
        kind == AdKind::RewardedVideo ? video->slot == Slot::Loaded : ad && ad->slot == Slot::Loaded;
    // One ad is shown at a time. A refused show leaves a loaded ad loaded, so it can be shown
    // later.
    if (!loaded || showingKind != AdKind::None) {
        TraceAds(loaded ? "show ignored: another ad is shown" : "show ignored: nothing loaded",
                 KindName(kind));
        return;
    }
    showingKind = kind;
    shownAt = Now();
    rewardEarned = false;
    clicked = false;
    TraceAds("show", KindName(kind));
    if (kind == AdKind::RewardedVideo) {
        // A load is good for one showing. With the slot idle again, the next video can be loaded
        // while this one still plays.
        video->slot = Slot::Idle;
        Deliver([this] { video->opening.Raise(); });
        Deliver([this] { video->started.Raise(); });
    } else {
        ad->slot = Slot::Idle;
        showingInterstitial = std::move(ad);
    }
}

void AdsSimulator::Close() {
    if (showingKind == AdKind::None) return;
    TraceAds("close", KindName(showingKind), {{"rewarded", rewardEarned}});
    if (showingKind == AdKind::RewardedVideo) {
        Deliver([this] { video->closed.Raise(); });
    } else {
        // The posted call takes over the reference, so the ad lives until its closed event is
        // raised even if the game has dropped it.
        std::shared_ptr<Interstitial> ad = std::move(showingInterstitial);
        Deliver([ad] { ad->closed.Raise(); });
    }
    showingKind = AdKind::None;
    showingInterstitial.reset();
}

void AdsSimulator::DismissVideo() {
    if (showingKind != AdKind::RewardedVideo) return;
    TraceAds("dismissed", "rewarded");
    // Unlike Close, posts no closed event. With nothing shown, OnEndFrame stops timing the video,
    // so its reward can no longer be earned.
    showingKind = AdKind::None;
}

void AdsSimulator::ClickAd() {
    // OnEndFrame calls this on every frame past the halfway point; the flag, reset by Show, limits
    // it to one report per showing.
    if (showingKind != AdKind::RewardedVideo || clicked) return;
    clicked = true;
    TraceAds("left application", "rewarded");
    Deliver([this] { video->leftApplication.Raise(); });
}

AdsSimulator::Overlay AdsSimulator::CurrentOverlay() const {
    Overlay o;
    if (showingKind == AdKind::None) return o;
    o.showing = true;
    o.kind = showingKind;
    const double length =
        showingKind == AdKind::RewardedVideo ? settings.videoSeconds : settings.interstitialSeconds;
    // A 5 s video shown at 10.0 has 3 s left at 12.0. It stays at 0 after the end, as an ad may
    // remain open until the player closes it.
    o.secondsLeft = std::max(0.0, length - (Now() - shownAt));
    o.rewardEarned = rewardEarned;
    return o;
}

// Answers due loads first, then moves the shown ad on. With a worker on real time the first part
// has nothing to do.
void AdsSimulator::OnEndFrame(Engine&) {
    if (!settings.workerThread) {
        ServeDueOnMainThread();
    } else if (OnGameClock() && !waiting.empty()) {
        const double now = Now();
        size_t handed = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (it->due <= now + 1e-9) {
                    jobs.push_back(std::move(*it));
                    it = waiting.erase(it);
                    ++handed;
                } else {
                    ++it;
                }
            }
            // Both counters only grow: with 3 jobs handed over and completed earlier and 2 handed
            // over now, the wait below ends when `completed` reaches 5.
            handedOver += handed;
        }
        if (handed > 0) {
            // Wait for the worker so its events are queued before the next frame's input phase.
            wake.notify_all();
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [this] { return completed >= handedOver; });
        }
    }

    if (showingKind == AdKind::None) return;
    const double elapsed = Now() - shownAt;
    const Viewer viewer = settings.viewer;
    if (showingKind == AdKind::Interstitial) {
        // With 3 s interstitials, CloseEarly leaves after 1.5 s and the other automatic viewers
        // after 3 s, Lost among them, since it differs only for videos. A Player's interstitial
        // stays until Close is called.
        const double look =
            viewer == Viewer::CloseEarly ? settings.interstitialSeconds / 2 : settings.interstitialSeconds;
        if (viewer != Viewer::Player && elapsed >= look) Close();
        return;
    }
    if (viewer == Viewer::Lost) return;
    const double half = settings.videoSeconds / 2;
    if (viewer == Viewer::ClickAd && elapsed >= half) ClickAd();
    // Tested before the reward, so even a slow frame that jumps from before halfway to past the
    // end closes the video unrewarded.
    if (viewer == Viewer::CloseEarly && elapsed >= half && !rewardEarned) {
        Close();
        return;
    }
    if (!rewardEarned && elapsed >= settings.videoSeconds) {
        rewardEarned = true;
        TraceAds("rewarded", "rewarded",
                 {{"amount", settings.reward.amount}, {"type", settings.reward.type}});
        Reward reward = settings.reward;
        // Posted before Close posts the closed event, so the reward is queued ahead of it. For
        // Player the video stays up, marked as earned, until the overlay closes it.
        Deliver([this, reward] { video->rewarded.Raise(reward); });
        if (viewer != Viewer::Player) Close();
    }
}

}  // namespace eng
