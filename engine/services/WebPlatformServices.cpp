// The services of the web build: settings on the browser's storage, the ads simulator answering
// on the main thread (no threads on the web), analytics to the console and the page's storage
// as well as the usual file, and the browser's vibration.
#include <emscripten.h>

#include "engine/core/Log.h"
#include "engine/core/UtcTime.h"
#include "engine/core/WebPage.h"
#include "engine/prefs/WebStorage.h"
#include "engine/services/Analytics.h"
#include "engine/services/DataFolder.h"
#include "engine/services/PlatformServices.h"
#include "engine/services/SdlDevice.h"
#include "engine/services/WebVibration.h"

namespace eng {

namespace {
// The analytics lines of the last sessions, newest last, in the page's storage.
EM_JS(void, kurvo_analytics_keep, (const char* line), {
    try {
        var key = "kurvo.analytics";
        var lines = (window.localStorage.getItem(key) || "").split("\n").filter(function(l) { return l; });
        lines.push(UTF8ToString(line));
        window.localStorage.setItem(key, lines.slice(-500).join("\n"));
    } catch (e) {
    }
});
}  // namespace

PlatformServices::PlatformServices(Engine& engine, Options options)
    : folder(ResolveDataFolder(options.dataFolder)) {
    std::string error;
    if (!EnsureDataFolder(folder, error)) Log::Engine("services", error);
    options.ads.headless = options.headless;
    options.ads.workerThread = false;
    settings = WebStorage::Open();
    ads = std::make_unique<AdsSimulator>(engine, options.ads);
    analytics = std::make_unique<eng::AnalyticsClient>(folder / ANALYTICS_FILE);
    analytics->AddRecorder([](const AnalyticsEvent& event) {
        const std::string line = AnalyticsClient::ToJsonLine(event, UtcNow("%Y-%m-%dT%H:%M:%SZ"));
        ConsoleLine("[analytics] " + line);
        kurvo_analytics_keep(line.c_str());
    });
    vibration = std::make_unique<WebVibration>();
    application = std::make_unique<SdlApplication>(engine, options.headless);
    installed = std::make_unique<ScopedServices>(
        ServiceSet{settings.get(), ads.get(), analytics.get(), vibration.get(), application.get()});
}

PlatformServices::~PlatformServices() {
    installed.reset();
}

}  // namespace eng
