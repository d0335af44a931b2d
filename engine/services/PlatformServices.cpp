#include "engine/services/PlatformServices.h"

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Log.h"
#include "engine/prefs/SqliteStore.h"
#include "engine/services/Analytics.h"
#include "engine/services/DataFolder.h"
#include "engine/services/FolderLock.h"
#include "engine/services/SdlDevice.h"

namespace eng {

namespace {

// Settings that the file did not take are tried again now and then, on the unscaled clock, so
// that a file freed by another program or a disk with room again gets them before the run ends.
class SettingsRetry : public EngineSystem {
public:
    static constexpr double INTERVAL_SECONDS = 5.0;
    SettingsRetry(Engine& e, SqliteStore& s) : engine(e), settings(s) { engine.AddSystem(*this); }
    ~SettingsRetry() override { engine.RemoveSystem(*this); }
    void OnEndFrame(Engine& e) override {
        if (!settings.HasUnwritten()) {
            lastTry = e.clock.unscaledTime;
            return;
        }
        if (e.clock.unscaledTime - lastTry < INTERVAL_SECONDS) return;
        lastTry = e.clock.unscaledTime;
        settings.RetryUnwritten();
    }

private:
    Engine& engine;
    SqliteStore& settings;
    double lastTry = 0;
};

}  // namespace

PlatformServices::PlatformServices(Engine& engine, Options options)
    : folder(ResolveDataFolder(options.dataFolder)) {
    std::string error;
    // Without the folder the store falls back to memory and analytics to the trace, each saying so.
    if (!EnsureDataFolder(folder, error)) Log::Engine("services", error);
    // A headless replay of a window run keeps the window's viewer (the replayed overlay decides).
    options.ads.headless = options.headless && options.ads.headless;
    // A second copy of the game on the same folder reads the progress and writes none of it, so
    // that neither copy's progress is written over by the other's.
    lock = std::make_shared<FolderLock>(folder);
    auto access = SqliteStore::Access::ReadWrite;
    if (lock->GetState() == FolderLock::State::InUse) {
        ownsFolder = false;
        access = SqliteStore::Access::ReadOnly;
        Log::Engine("services", "data folder " + folder.string() +
                                    " is in use by another copy of the game; this one plays in memory and "
                                    "its progress is not being written");
    }
    auto store = std::make_unique<SqliteStore>(folder / SETTINGS_FILE, SqliteStore::Durability{}, access);
    settingsRetry = std::make_unique<SettingsRetry>(engine, *store);
    settings = std::move(store);
    ads = std::make_unique<AdsSimulator>(engine, options.ads);
    analytics = std::make_unique<eng::AnalyticsClient>(folder / ANALYTICS_FILE);
    vibration = std::make_unique<SdlVibration>(options.headless);
    application = std::make_unique<SdlApplication>(engine, options.headless);
    installed = std::make_unique<ScopedServices>(
        ServiceSet{settings.get(), ads.get(), analytics.get(), vibration.get(), application.get()});
}

PlatformServices::~PlatformServices() {
    installed.reset();
    settingsRetry.reset();
}

}  // namespace eng
