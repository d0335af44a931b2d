// An engine with the game's platform services, all in memory: settings, a headless ads
// simulator, an analytics client without file that records every event, and headless device
// services. The stored progress points at the in-memory settings while the fixture lives.
#pragma once
#include <string>
#include <vector>

#include "engine/prefs/MemoryStore.h"
#include "engine/services/AdsSimulator.h"
#include "engine/services/Analytics.h"
#include "engine/services/SdlDevice.h"
#include "engine/services/Services.h"
#include "game/data/DataStorage.h"
#include "tests/support/Recorder.h"

namespace test {

struct GameFixture : EngineFixture {
    eng::MemoryStore settings;
    eng::AdsSimulator ads;
    eng::AnalyticsClient analytics;
    eng::SdlVibration vibration{true};
    eng::SdlApplication application{engine, true};
    eng::ScopedServices installed{eng::ServiceSet{&settings, &ads, &analytics, &vibration, &application}};
    std::vector<eng::AnalyticsEvent> events;

    explicit GameFixture(const eng::AdsSimulator::Settings& adsSettings = AdsSettings())
        : ads(engine, adsSettings) {
        engine.AddSystem(ads);
        analytics.AddRecorder([this](const eng::AnalyticsEvent& e) { events.push_back(e); });
        kurvo::DataStorage::Use(settings);
    }
    ~GameFixture() {
        kurvo::DataStorage::Detach();
        engine.RemoveSystem(ads);
    }
    static eng::AdsSimulator::Settings AdsSettings() {
        eng::AdsSimulator::Settings s;
        s.viewer = eng::AdsSimulator::Viewer::Watch;
        return s;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (auto& e : events) names.push_back(e.name);
        return names;
    }
};

}  // namespace test
