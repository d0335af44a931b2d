/*
 * Turns the ads SDK's events into loads, retries and pauses of the game. Start-up subscribes to
 * the rewarded video and requests both kinds of ad; from then on the Handle methods drive the
 * work. A failed load only notes a time, and OnFrame makes the new request once that time has
 * come. An opened video stops the game clock and the music, and CloseVideo undoes both, whether
 * the SDK reports the close or OnFrame gives up waiting for it.
 */
#include "game/ads/AdMobAdsController.h"

#include <algorithm>
#include <string_view>

#include "KurvoConfig.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/services/Services.h"
#include "game/match/MatchEvents.h"
#include "game/presentation/SoundManager.h"

namespace kurvo {

const char* const AdMobAdsController::ANDROID_APP_ID = config::ADS_APP_ID;
const char* const AdMobAdsController::ANDROID_FULLSCREEN_AD_ID = config::ADS_INTERSTITIAL_ID;
const char* const AdMobAdsController::ANDROID_REWARDED_VIDEO_AD_ID = config::ADS_REWARDED_ID;

namespace {

// The second network's placement of one kind: the setting lists the rewarded placement first,
// then the interstitial one, separated by ';'.
std::string SecondNetworkPlacement(int entry) {
    // With "a;b", entry 0 gives "a" and entry 1 drops everything up to the ';' and gives "b". An
    // entry past the end of the list gives an empty string.
    std::string_view list = config::ADS_SECOND_NETWORK_PLACEMENTS;
    for (int i = 0; i < entry; ++i) {
        const size_t cut = list.find(';');
        list = cut == std::string_view::npos ? std::string_view{} : list.substr(cut + 1);
    }
    return std::string(list.substr(0, list.find(';')));
}

}  // namespace

void AdMobAdsController::OnCreate() {
    instance = this;
    // The match offers a continue only while a video is ready to earn it.
    eng::Ref<AdMobAdsController> self(this);
    // The hook holds a handle and checks it at each call, so it answers false once the controller
    // is gone.
    MatchEvents::Get().continueVideoReady = [self] {
        AdMobAdsController* ads = self.Get();
        return ads && ads->IsAdmobRewardedVideoLoaded();
    };
}

void AdMobAdsController::OnStart() {
    auto& ads = eng::Services::Ads();
    ads.Initialize(ANDROID_APP_ID);
    auto& video = ads.RewardedVideo();
    // Subscribed before the first request below, so that a result reported at once still finds its
    // handler. OnDestroy finds the ids by their position in this list.
    rewardedSubscriptions = {
        video.loaded.Subscribe([this] { HandleRewardBasedVideoLoaded(); }),
        video.failedToLoad.Subscribe([this](const std::string& m) { HandleRewardBasedVideoFailedToLoad(m); }),
        video.opening.Subscribe([this] { HandleRewardBasedVideoOpened(); }),
        video.started.Subscribe([this] { HandleRewardBasedVideoStarted(); }),
        video.closed.Subscribe([this] { HandleRewardBasedVideoClosed(); }),
        video.leftApplication.Subscribe([this] { HandleRewardBasedVideoLeftApplication(); }),
    };
    RequestAdMobFullscreenAds();
    RequestRewardBasedVideo();
    RequestVungleFullscreenAd();
    RequestVungleRewardedVideoAd();
}

void AdMobAdsController::OnDestroy() {
    // If a newer controller has registered itself, the hook is its own by now and must stay.
    if (instance.Get() == this) MatchEvents::Get().continueVideoReady = nullptr;
    // The list is empty when OnStart never ran. It is filled in one go, so otherwise all six ids
    // used below are there. The handlers capture a bare this, so they have to be removed while the
    // ads service still exists.
    if (rewardedSubscriptions.empty() || !eng::Services::Installed().ads) return;
    // The order matches the subscriptions made at start-up.
    auto& video = eng::Services::Ads().RewardedVideo();
    video.loaded.Unsubscribe(rewardedSubscriptions[0]);
    video.failedToLoad.Unsubscribe(rewardedSubscriptions[1]);
    video.opening.Unsubscribe(rewardedSubscriptions[2]);
    video.started.Unsubscribe(rewardedSubscriptions[3]);
    video.closed.Unsubscribe(rewardedSubscriptions[4]);
    video.leftApplication.Unsubscribe(rewardedSubscriptions[5]);
    rewardedSubscriptions.clear();
    if (interstitial) interstitial.reset();
}

bool AdMobAdsController::IsAdmobRewardedVideoLoaded() {
    return eng::Services::Ads().RewardedVideo().IsLoaded();
}

// When no video is ready, this call shows nothing and only asks for one; the player has to ask
// again once it has loaded.
void AdMobAdsController::ShowAdmobRewardBasedVideo() {
    auto& video = eng::Services::Ads().RewardedVideo();
    if (video.IsLoaded())
        video.Show();
    else
        RequestRewardBasedVideo();
}

void AdMobAdsController::RequestRewardBasedVideo() {
    eng::AdRequest request;
    eng::Services::Ads().RewardedVideo().LoadAd(request, ANDROID_REWARDED_VIDEO_AD_ID);
}

void AdMobAdsController::ShowAdMobInterstitials() {
    // The pointer is null until OnStart has made the first request.
    if (interstitial && interstitial->IsLoaded())
        interstitial->Show();
    else
        RequestAdMobFullscreenAds();
}

void AdMobAdsController::RequestAdMobFullscreenAds() {
    // Every load gets a new ad object. Replacing the pointer gives up this controller's share of
    // the previous one, which lives on only while something else holds it.
    interstitial = eng::Services::Ads().CreateInterstitial(ANDROID_FULLSCREEN_AD_ID);
    // A shown interstitial may outlive this controller inside the SDK, so its handlers hold a handle.
    eng::Ref<AdMobAdsController> self(this);
    interstitial->loaded.Subscribe([self] {
        if (auto* c = self.Get()) c->HandleInterstitialLoaded();
    });
    interstitial->closed.Subscribe([self] {
        if (auto* c = self.Get()) c->HandleInterstitialClosed();
    });
    interstitial->failedToLoad.Subscribe([self](const std::string& m) {
        if (auto* c = self.Get()) c->HandleInterstitialFailedToLoad(m);
    });
    // The load comes last, after the handlers are in place, so that no early result is missed.
    eng::AdRequest request;
    interstitial->LoadAd(request);
}

void AdMobAdsController::RequestVungleFullscreenAd() {
    eng::MediationExtras extras{eng::MediationExtras::Kind::Interstitial, {SecondNetworkPlacement(1)}};
    // Starts from an empty request, so that a repeated call does not pile up extras.
    vungleInterstitialRequest = eng::AdRequest{};
    vungleInterstitialRequest.AddMediationExtras(std::move(extras));
}

void AdMobAdsController::RequestVungleRewardedVideoAd() {
    eng::MediationExtras extras{eng::MediationExtras::Kind::RewardedVideo, {SecondNetworkPlacement(0)}};
    vungleRewardedRequest = eng::AdRequest{};
    vungleRewardedRequest.AddMediationExtras(std::move(extras));
}

// Only sets the time; the delay doubles when the try is made, in RetryDue. A failure at 10 s with
// a delay of 2 is due at 12; if that try fails at 13, the delay is 4 and the next is due at 17.
void AdMobAdsController::ScheduleRetry(LoadRetry& retry) {
    const double now = eng::Engine::Current().clock.unscaledTime;
    retry.due = now + retry.delay;
}

bool AdMobAdsController::RetryDue(LoadRetry& retry, const char* ad) {
    // A negative due means that no try is waiting.
    if (retry.due < 0 || eng::Engine::Current().clock.unscaledTime < retry.due) return false;
    ++retry.attempt;
    if (eng::Trace::Active())
        eng::Trace::Emit(
            "ads", {{"ad", ad}, {"event", "retry"}, {"attempt", retry.attempt}, {"after", retry.delay}});
    // Cleared before the caller sends its request, so that the next frame does not send another
    // and a failure reported during the request can set a new time. The trace above comes first
    // because it reports the delay just waited, not the doubled one.
    retry.due = -1;
    // The waits run 2, 4, 8, 16, 32 and then 60, since 64 is cut to the longest delay.
    retry.delay = std::min(retry.delay * 2, LONGEST_RETRY_DELAY);
    return true;
}

void AdMobAdsController::HandleInterstitialLoaded() {
    eng::Log::Debug("HandleInterstitialLoaded event received.");
    // Also cancels a try still waiting, so that it cannot replace the ad that has just loaded.
    interstitialRetry = {};
}

void AdMobAdsController::HandleInterstitialClosed() {
    eng::Log::Debug("HandleInterstitialClosed event received.");
    // The next ad is requested as soon as this one closes, to be ready for the next showing.
    RequestAdMobFullscreenAds();
}

void AdMobAdsController::HandleInterstitialFailedToLoad(const std::string&) {
    eng::Log::Debug("HandleInterstitial Load Failed event received.");
    ScheduleRetry(interstitialRetry);
}

void AdMobAdsController::HandleRewardBasedVideoLoaded() {
    eng::Log::Debug("HandleRewardBasedVideoLoaded event received");
    videoRetry = {};
}

void AdMobAdsController::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    eng::Log::Debug("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
    ScheduleRetry(videoRetry);
}

// Watches the retries and an open video on the unscaled clock, which runs on while the game's
// clock is frozen.
void AdMobAdsController::OnFrame() {
    // The retries come before the early returns below, which leave the frame whenever no video is
    // open.
    if (RetryDue(videoRetry, "rewarded")) RequestRewardBasedVideo();
    if (RetryDue(interstitialRetry, "interstitial")) RequestAdMobFullscreenAds();
    if (!videoOpen) return;
    // A video opened at 100 s is given up from 190 s on.
    if (eng::Engine::Current().clock.unscaledTime - videoOpenedAt < VIDEO_CLOSE_TIMEOUT) return;
    eng::Log::Debug("Rewarded video reported no close; treated as closed");
    // Set before Dismiss, so that a close reported from inside that call is swallowed by the
    // closed handler and CloseVideo runs only once, from here.
    closedByTimeout = true;
    // Closed early, as far as the game goes: no reward, the screen back, the game where it stood.
    eng::Services::Ads().RewardedVideo().Dismiss();
    CloseVideo();
}

// Shared by the reported close and the timeout. The time scale goes to 1 whatever it was before,
// and the next video is requested at once.
void AdMobAdsController::CloseVideo() {
    videoOpen = false;
    eng::Engine::Current().clock.timeScale = 1;
    SoundManager::GameMusic(true);
    RequestRewardBasedVideo();
}

void AdMobAdsController::HandleRewardBasedVideoOpened() {
    eng::Log::Debug("HandleRewardBasedVideoOpened event received");
    videoOpen = true;
    // A timed-out video may never have reported its close. Were the flag left set, this video's
    // own close would be ignored and the game would stay frozen until the timeout.
    closedByTimeout = false;
    // Taken from the unscaled clock because the game's clock is stopped just below and could not
    // measure the timeout.
    videoOpenedAt = eng::Engine::Current().clock.unscaledTime;
    SoundManager::GameMusic(false);
    eng::Engine::Current().clock.timeScale = 0;
}

void AdMobAdsController::HandleRewardBasedVideoStarted() {
    // Nothing else to do: the game was already stopped when the video opened.
    eng::Log::Debug("HandleRewardBasedVideoStarted event received");
}

void AdMobAdsController::HandleRewardBasedVideoClosed() {
    eng::Log::Debug("HandleRewardBasedVideoClosed event received");
    // Running CloseVideo a second time would set the clock going and the music playing in a game
    // paused since. The flag is used up by this one late close, so the next video's close counts
    // again.
    if (closedByTimeout) {
        // The game has been given back already and may be paused by now.
        closedByTimeout = false;
        return;
    }
    CloseVideo();
}

void AdMobAdsController::HandleRewardBasedVideoLeftApplication() {
    eng::Log::Debug("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::AdMobAdsController, [](eng::TypeBuilder<kurvo::AdMobAdsController>& t) {
    using A = kurvo::AdMobAdsController;
    // The names are plain strings, so renaming a method does not change the name its operation is
    // found by.
    t.Op("ShowAdmobRewardBasedVideo", &A::ShowAdmobRewardBasedVideo)
        .Op("RequestRewardBasedVideo", &A::RequestRewardBasedVideo)
        .Op("ShowAdMobInterstitials", &A::ShowAdMobInterstitials);
});
