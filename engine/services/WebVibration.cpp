#include "engine/services/WebVibration.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace eng {

namespace {
// 1 when the browser took the request, 0 when it has no vibration (or refused it).
EM_JS(int, kurvo_vibrate, (int ms), {
    try {
        return navigator.vibrate && navigator.vibrate(ms) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
}  // namespace

void WebVibration::Vibrate(int64_t milliseconds) {
    // Browsers cap a single vibration at about ten seconds.
    const int ms = static_cast<int>(std::clamp<int64_t>(milliseconds, 0, 10000));
    const bool vibrated = ms > 0 && kurvo_vibrate(ms) == 1;
    if (ms > 0 && !vibrated && !reportedMissing) {
        reportedMissing = true;
        Log::Engine("vibration", "this browser does not vibrate; vibration requests are traced only");
    }
    if (Trace::Active()) Trace::Emit("vibrate", {{"ms", milliseconds}, {"rumble", vibrated}});
}

}  // namespace eng
