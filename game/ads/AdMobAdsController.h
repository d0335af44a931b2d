// The one place that talks to the ads SDK: one interstitial and the shared rewarded video,
// kept loaded; while a video is open the game stands still and the music pauses.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/services/Ads.h"

namespace kurvo {

class AdMobAdsController : public eng::Component {
    ENG_COMPONENT(AdMobAdsController)
public:
    static inline eng::Ref<AdMobAdsController> instance;
    static AdMobAdsController* Instance() { return instance.Get(); }

    // Ids of the published app; build settings.
    static const char* const ANDROID_APP_ID;
    static const char* const ANDROID_FULLSCREEN_AD_ID;
    static const char* const ANDROID_REWARDED_VIDEO_AD_ID;
    // The second platform's ids: the ads SDK's published test ids until it ships there.
    static constexpr const char* IOS_APP_ID = "ca-app-pub-3940256099942544~1458002511";
    static constexpr const char* IOS_FULLSCREEN_AD_ID = "ca-app-pub-3940256099942544/4411468910";
    static constexpr const char* IOS_REWARDED_VIDEO_AD_ID = "ca-app-pub-3940256099942544/1712485313";

    std::shared_ptr<eng::InterstitialAd> interstitial;
    // Real seconds after which a video that opened and never reported its close is dismissed as
    // closed early, so that the game is never left frozen behind a lost video, nor run on under it.
    static constexpr double VIDEO_CLOSE_TIMEOUT = 90.0;
    // Unscaled seconds before the first try after a failed load, and the longest wait.
    static constexpr double FIRST_RETRY_DELAY = 2.0;
    static constexpr double LONGEST_RETRY_DELAY = 60.0;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    void OnFrame() override;

    bool IsAdmobRewardedVideoLoaded();
    void ShowAdmobRewardBasedVideo();
    void RequestRewardBasedVideo();
    void ShowAdMobInterstitials();

    void HandleInterstitialLoaded();
    void HandleInterstitialClosed();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();

    // The requests carrying the second network's extras, built at start-up; the loads use plain
    // requests, so these only show the placements are configured.
    const eng::AdRequest& SecondNetworkInterstitialRequest() const { return vungleInterstitialRequest; }
    const eng::AdRequest& SecondNetworkRewardedRequest() const { return vungleRewardedRequest; }

private:
    void RequestAdMobFullscreenAds();
    void RequestVungleFullscreenAd();
    void RequestVungleRewardedVideoAd();
    void CloseVideo();

    // A failed load is tried again after a delay on the unscaled clock that doubles with each
    // failure in a row (2, 4, 8 ... 60 s), as an ads client does; a load that fills starts over.
    struct LoadRetry {
        double due = -1;  // unscaled time of the next try; -1 when none is waiting
        double delay = FIRST_RETRY_DELAY;
        int attempt = 0;
    };
    void ScheduleRetry(LoadRetry& retry);
    // Whether the waiting try is due now; writes its trace line.
    bool RetryDue(LoadRetry& retry, const char* ad);
    LoadRetry videoRetry;
    LoadRetry interstitialRetry;

    eng::AdRequest vungleInterstitialRequest;
    eng::AdRequest vungleRewardedRequest;
    std::vector<int> rewardedSubscriptions;
    bool videoOpen = false;
    double videoOpenedAt = 0;
    // Set when the timeout closed the video, so that a close reported later restores nothing.
    bool closedByTimeout = false;
};

}  // namespace kurvo
