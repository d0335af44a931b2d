// Vibration in a browser: the page's vibration call where the browser has one (phones), a
// logged no-op where it does not. Every request is also traced ("vibrate").
#pragma once
#include "engine/services/Device.h"

namespace eng {

class WebVibration : public Vibration {
public:
    void Vibrate(int64_t milliseconds) override;

private:
    bool reportedMissing = false;
};

}  // namespace eng
