// What the game sees of the mobile ads SDK: interstitials, the one shared rewarded video and ad
// requests. Every event is raised on the main thread, from the engine's posted-call queue.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/Event.h"

namespace eng {

// Extras for a second video-ad network, carried by a request.
struct MediationExtras {
    enum class Kind { Interstitial, RewardedVideo };
    Kind kind = Kind::Interstitial;
    std::vector<std::string> placements;
};

class AdRequest {
public:
    AdRequest() = default;  // a plain request
    AdRequest& AddMediationExtras(MediationExtras extras) {
        mediation.push_back(std::move(extras));
        return *this;
    }
    const std::vector<MediationExtras>& Mediation() const { return mediation; }

private:
    std::vector<MediationExtras> mediation;
};

struct Reward {
    std::string type;
    double amount = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual const std::string& AdUnitId() const = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the ad if it is loaded; otherwise does nothing.
    virtual void Show() = 0;

    Event<> loaded;
    Event<const std::string&> failedToLoad;  // the network's message
    Event<> closed;
};

class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    // Loading while a video is loading or loaded changes nothing.
    virtual void LoadAd(const AdRequest& request, std::string_view adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the video if one is loaded; otherwise does nothing and raises nothing.
    virtual void Show() = 0;
    // The app takes the screen back from a shown video that never reported its close: the video
    // goes without its reward and raises nothing more. Nothing when no video is shown.
    virtual void Dismiss() = 0;

    Event<> loaded;
    Event<const std::string&> failedToLoad;
    Event<> opening;
    Event<> started;
    Event<const Reward&> rewarded;
    Event<> closed;
    Event<> leftApplication;
};

class MobileAds {
public:
    virtual ~MobileAds() = default;
    virtual void Initialize(std::string_view appId) = 0;
    // A new interstitial object for each request.
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) = 0;
    // The SDK keeps one rewarded-video object for the whole run.
    virtual RewardedVideoAd& RewardedVideo() = 0;
};

}  // namespace eng
