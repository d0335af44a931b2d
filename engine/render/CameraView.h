#pragma once
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace eng {

// Where the scene is seen from. The camera looks along its local +z with +y up (left-handed).
struct CameraView {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fovY = 60.0f;  // vertical, degrees
    // A view narrower than this aspect (width / height) widens its vertical field so that it shows
    // as much across as at this aspect: a tall window sees the whole width of the scene. 0: off.
    float minAspect = 0.0f;
    float nearPlane = 0.3f;
    float farPlane = 300.0f;

    glm::vec3 Forward() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
    glm::vec3 Up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
    glm::vec3 Right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
    glm::mat4 View() const;
    glm::mat4 Projection(float aspect) const;

    // Turns the camera at `position` to look at `target`, keeping world up as up.
    void LookAt(const glm::vec3& target);
};

// Pixel position of a world point in a viewport (origin top-left, y down) and its distance along
// the view direction; nothing when the point is behind the camera.
std::optional<glm::vec3> WorldToScreen(const CameraView& camera, glm::vec2 viewport, const glm::vec3& world);

}  // namespace eng
