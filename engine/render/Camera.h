// The scene's eye: a component whose object's world pose is the view, with the lens, sky and fog
// the renderer draws under it.
#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/CameraView.h"

namespace eng {

class Camera : public Component {
    ENG_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float minAspect = 0.0f;     // see CameraView::minAspect
    float nearClipPlane = 0.3f;
    float farClipPlane = 300.0f;
    // Seen where the sky is not drawn (and behind the interface when no camera is on).
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    bool drawSky = true;
    Color skyTopColor{0.27f, 0.52f, 0.9f, 1.0f};
    Color skyHorizonColor{0.75f, 0.86f, 0.96f, 1.0f};
    bool fog = true;
    Color fogColor{0.75f, 0.86f, 0.96f, 1.0f};
    float fogStartDistance = 40.0f;
    float fogEndDistance = 140.0f;

    // The camera that draws the scene: the enabled one tagged "MainCamera", else the first
    // enabled one; null when there is none.
    static Camera* Main();

    // The view from this camera's current world pose.
    CameraView View() const;
    // Pixel position (origin top-left, y down) of a world point on a screen of the given size and
    // its depth along the view; nothing when the point is behind the camera.
    std::optional<Vec3> WorldToScreenPoint(const Vec3& world, Vec2 screenSize) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
