/*
 * Keeps the list of enabled cameras, picks the main one and turns a camera's fields into the view
 * used for projection. OnEnable and OnDisable maintain the list, and Main relies on its order.
 * View corrects out-of-range settings on the way out and leaves the fields untouched;
 * WorldToScreenPoint builds on it.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace eng {

namespace {
// Enabled cameras in the order they were enabled; entries of destroyed ones go stale.
std::vector<Ref<Camera>>& EnabledCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() {
    auto& list = EnabledCameras();
    // Drops dead entries and this camera's old one first, so it stands in the list once, and at
    // the end when enabled again.
    std::erase_if(list, [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
    list.emplace_back(this);
}

void Camera::OnDisable() {
    std::erase_if(EnabledCameras(), [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
}

// A tagged camera wins wherever it stands; otherwise the one enabled earliest is taken, or null
// when none is active.
Camera* Camera::Main() {
    Camera* first = nullptr;
    for (const Ref<Camera>& r : EnabledCameras()) {
        Camera* c = r.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        if (c->Object().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

CameraView Camera::View() const {
    const Transform& t = GetTransform();
    CameraView v;
    v.position = t.position();
    v.rotation = t.rotation();
    v.fovY = std::clamp(fieldOfView, 1.0f, 179.0f);
    v.minAspect = std::max(minAspect, 0.0f);
    v.nearPlane = std::max(nearClipPlane, 0.001f);
    // Keeps the depth range from being empty or reversed: near 0.3 with far 0.1 gives a far plane
    // of 0.6.
    v.farPlane = std::max(farClipPlane, v.nearPlane * 2.0f);
    return v;
}

std::optional<Vec3> Camera::WorldToScreenPoint(const Vec3& world, Vec2 screenSize) const {
    // A screen without area has no aspect ratio to project with.
    if (screenSize.x <= 0 || screenSize.y <= 0) return std::nullopt;
    return WorldToScreen(View(), screenSize, world);
}

ENG_REGISTER_COMPONENT(Camera, [](TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView, Within{1, 179})
        .Field("minAspect", &Camera::minAspect, Within{0.1, 10})
        .Field("nearClipPlane", &Camera::nearClipPlane, Within{1e-3, 1e3})
        .Field("farClipPlane", &Camera::farClipPlane, Within{1e-2, 1e5})
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("drawSky", &Camera::drawSky)
        .Field("skyTopColor", &Camera::skyTopColor)
        .Field("skyHorizonColor", &Camera::skyHorizonColor)
        .Field("fog", &Camera::fog)
        .Field("fogColor", &Camera::fogColor)
        .Field("fogStartDistance", &Camera::fogStartDistance, Within{0, 1e5})
        .Field("fogEndDistance", &Camera::fogEndDistance, Within{0, 1e5});
});

}  // namespace eng
