#include "engine/services/PlatformServices.h"

#include "engine/core/Log.h"
#include "engine/prefs/SqliteStore.h"
#include "engine/services/Analytics.h"
#include "engine/services/DataFolder.h"
#include "engine/services/SdlDevice.h"

namespace eng {

PlatformServices::PlatformServices(Engine& engine, Options options)
    : folder(ResolveDataFolder(options.dataFolder)) {
    std::string error;
    // Without the folder the store falls back to memory and analytics to the trace, each saying so.
    if (!EnsureDataFolder(folder, error)) Log::Engine("services", error);
    options.ads.headless = options.headless;
    settings = std::make_unique<SqliteStore>(folder / SETTINGS_FILE);
    ads = std::make_unique<AdsSimulator>(engine, options.ads);
    analytics = std::make_unique<eng::AnalyticsClient>(folder / ANALYTICS_FILE);
    vibration = std::make_unique<SdlVibration>(options.headless);
    application = std::make_unique<SdlApplication>(engine, options.headless);
    installed = std::make_unique<ScopedServices>(
        ServiceSet{settings.get(), ads.get(), analytics.get(), vibration.get(), application.get()});
}

PlatformServices::~PlatformServices() {
    installed.reset();
}

}  // namespace eng
