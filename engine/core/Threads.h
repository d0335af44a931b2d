// Whether this build can start threads of its own. The web build cannot (a page without
// cross-origin isolation has none); its work that would go to a thread runs where it is waited for.
#pragma once
#include <future>

namespace eng {

bool CanStartThreads();

// The launch policy of background work: its own thread, or run when first waited for.
inline std::launch BackgroundLaunch() {
    return CanStartThreads() ? std::launch::async : std::launch::deferred;
}

}  // namespace eng
