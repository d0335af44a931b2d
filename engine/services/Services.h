// The platform services the game reaches: settings store, ads SDK, analytics client, vibration
// and application controls. Each is an interface, so tests install their own.
#pragma once

namespace eng {

class KeyValueStore;
class MobileAds;
class Analytics;
class Vibration;
class Application;

struct ServiceSet {
    KeyValueStore* settings = nullptr;
    MobileAds* ads = nullptr;
    Analytics* analytics = nullptr;
    Vibration* vibration = nullptr;
    Application* application = nullptr;
};

// The installed set. Asking for a service that is not installed is a programming error (asserts
// in debug builds); installers own the services and outlive their installation.
class Services {
public:
    static const ServiceSet& Installed();
    static eng::KeyValueStore& Settings();
    static eng::MobileAds& Ads();
    static eng::Analytics& AnalyticsClient();
    static eng::Vibration& Vibrator();
    static eng::Application& App();
};

// Installs a set for its lifetime and puts the previous one back afterwards.
class ScopedServices {
public:
    explicit ScopedServices(const ServiceSet& set);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    ServiceSet previous;
};

}  // namespace eng
