// Platform services for game tests: an in-memory store and services that record what they were
// asked, installed for the lifetime of the fixture. Ads never answer on their own; a test
// decides what the SDK does by setting `loaded` and raising the ad's events itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/services/Ads.h"
#include "engine/services/Analytics.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"

namespace test {

// Counts what the game asks and never changes `loaded` itself: LoadAd leaves it as it was, and
// Show leaves it true, so two shows in a row count as two unless the test clears it in between.
class FakeInterstitial : public eng::InterstitialAd {
public:
    explicit FakeInterstitial(std::string unit) : unitId(std::move(unit)) {}
    const std::string& AdUnitId() const override { return unitId; }
    void LoadAd(const eng::AdRequest& request) override {
        ++loadRequests;
        lastRequest = request;
    }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        // A show while nothing is loaded is dropped without a trace, so `shows` counts only those
        // that found `loaded` set.
        if (loaded) ++shows;
    }
    std::string unitId;
    bool loaded = false;
    int loadRequests = 0;
    int shows = 0;
    eng::AdRequest lastRequest;
};

class FakeRewardedVideo : public eng::RewardedVideoAd {
public:
    void LoadAd(const eng::AdRequest& request, std::string_view adUnitId) override {
        ++loadRequests;
        lastRequest = request;
        // The unit comes with each load request here, not at construction, so only the latest one
        // is kept.
        lastUnitId = adUnitId;
    }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        if (loaded) ++shows;
    }
    void Dismiss() override { ++dismissals; }
    int dismissals = 0;
    bool loaded = false;
    int loadRequests = 0;
    int shows = 0;
    eng::AdRequest lastRequest;
    std::string lastUnitId;
};

class FakeAds : public eng::MobileAds {
public:
    void Initialize(std::string_view id) override { appId = id; }
    std::shared_ptr<eng::InterstitialAd> CreateInterstitial(std::string_view adUnitId) override {
        // Each call makes a new ad, even for a unit seen before, so the index in `interstitials`
        // is the order of creation. The shared pointer kept here lets a test reach the ad after
        // the game has let go of its own.
        interstitials.push_back(std::make_shared<FakeInterstitial>(std::string(adUnitId)));
        return interstitials.back();
    }
    eng::RewardedVideoAd& RewardedVideo() override { return video; }
    std::string appId;
    std::vector<std::shared_ptr<FakeInterstitial>> interstitials;
    FakeRewardedVideo video;
};

class RecordingAnalytics : public eng::Analytics {
public:
    void LogEvent(std::string_view name) override { events.push_back({0, std::string(name), {}, {}}); }
    void LogEvent(std::string_view name, std::string_view parameter, int value) override {
        // Both overloads append to the one list, so its order is the order of the calls; the
        // overload without a parameter leaves the last two fields value-initialised.
        events.push_back({0, std::string(name), std::string(parameter), value});
    }
    std::vector<eng::AnalyticsEvent> events;
};

class RecordingVibration : public eng::Vibration {
public:
    void Vibrate(int64_t milliseconds) override { requests.push_back(milliseconds); }
    std::vector<int64_t> requests;
};

// Quit also ends the running engine's frame loop, as the real one does.
class RecordingApplication : public eng::Application {
public:
    void Quit() override {
        ++quits;
        // Without a current engine the request is still counted, so code that quits can be tested
        // on its own.
        if (eng::Engine::HasCurrent()) eng::Engine::Current().Quit();
    }
    void OpenLink(std::string_view url) override { links.emplace_back(url); }
    void KeepScreenAwake(bool on) override { awake = on; }
    bool ScreenKeptAwake() const override { return awake; }
    int quits = 0;
    std::vector<std::string> links;
    bool awake = false;
};

struct FakeServices {
    eng::MemoryStore settings;
    FakeAds ads;
    RecordingAnalytics analytics;
    RecordingVibration vibration;
    RecordingApplication application;
    // Must stay the last member: members are built in order and destroyed in reverse, so the
    // services exist before their addresses are installed and outlive the installation.
    eng::ScopedServices installed{eng::ServiceSet{&settings, &ads, &analytics, &vibration, &application}};
};

}  // namespace test
