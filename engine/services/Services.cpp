/*
 * Keeps one process-wide ServiceSet of plain pointers, which the accessors read and ScopedServices
 * swaps.
 */
#include "engine/services/Services.h"

#include <cassert>

namespace eng {
namespace {
ServiceSet& Current() {
    static ServiceSet set;
    return set;
}

template <class T>
T& Need(T* service) {
    // With NDEBUG defined this check is gone, so a service must be installed before it is asked
    // for.
    assert(service && "service not installed");
    return *service;
}
}  // namespace

const ServiceSet& Services::Installed() {
    return Current();
}
KeyValueStore& Services::Settings() {
    return Need(Current().settings);
}
MobileAds& Services::Ads() {
    return Need(Current().ads);
}
Analytics& Services::AnalyticsClient() {
    return Need(Current().analytics);
}
Vibration& Services::Vibrator() {
    return Need(Current().vibration);
}
Application& Services::App() {
    return Need(Current().application);
}

// The old set is copied before the body overwrites it; nested installations must therefore end in
// reverse order.
ScopedServices::ScopedServices(const ServiceSet& set) : previous(Current()) {
    Current() = set;
}
ScopedServices::~ScopedServices() {
    Current() = previous;
}

}  // namespace eng
