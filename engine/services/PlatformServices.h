// The services of a real run, built from the data folder and the command-line settings, and
// installed for the lifetime of this object. The web build makes them for the browser
// (WebPlatformServices.cpp).
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/EngineSystem.h"
#include "engine/services/AdsSimulator.h"
#include "engine/services/Services.h"

namespace eng {

class Engine;
class KeyValueStore;
class AnalyticsClient;
class Vibration;
class SdlApplication;
class FolderLock;

class PlatformServices {
public:
    static constexpr const char* SETTINGS_FILE = "settings.db";
    static constexpr const char* ANALYTICS_FILE = "analytics.jsonl";

    struct Options {
        std::string dataFolder;  // from --data-dir; empty for the default place
        bool headless = true;
        AdsSimulator::Settings ads;
    };

    // The engine must outlive this object.
    PlatformServices(Engine& engine, Options options);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    const std::filesystem::path& DataFolder() const { return folder; }
    KeyValueStore& Settings() { return *settings; }
    // False when another copy of the game holds the data folder: this one writes no progress.
    bool OwnsDataFolder() const { return ownsFolder; }
    AdsSimulator& Ads() { return *ads; }
    eng::AnalyticsClient& Analytics() { return *analytics; }
    eng::Vibration& Vibration() { return *vibration; }
    SdlApplication& Application() { return *application; }

private:
    std::filesystem::path folder;
    // Held for the whole run; none on the web, whose build has no FolderLock (a shared pointer
    // needs the type only where it is made).
    std::shared_ptr<FolderLock> lock;
    std::unique_ptr<KeyValueStore> settings;
    // Tries the settings writes the file did not take again now and then; none on the web.
    std::unique_ptr<EngineSystem> settingsRetry;
    std::unique_ptr<AdsSimulator> ads;
    std::unique_ptr<eng::AnalyticsClient> analytics;
    std::unique_ptr<eng::Vibration> vibration;
    std::unique_ptr<SdlApplication> application;
    std::unique_ptr<ScopedServices> installed;
    bool ownsFolder = true;
};

}  // namespace eng
