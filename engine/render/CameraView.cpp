/*
 * Turns a camera's pose and lens into left-handed view and projection matrices with OpenGL's -1 to
 * 1 depth, and runs a world point through both to find its pixel.
 */
#include "engine/render/CameraView.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

glm::mat4 CameraView::View() const {
    return glm::lookAtLH(position, position + Forward(), Up());
}

glm::mat4 CameraView::Projection(float aspect) const {
    aspect = aspect > 0.0f ? aspect : 1.0f;
    float fov = glm::radians(fovY);
    // Keeps the width seen at minAspect: with fovY 60, minAspect 1 and aspect 0.5, the
    // half-angle's tangent doubles to about 1.155 and the field becomes about 98 degrees.
    if (minAspect > 0.0f && aspect < minAspect)
        fov = std::min(2.0f * std::atan(std::tan(fov * 0.5f) * minAspect / aspect), glm::radians(170.0f));
    return glm::perspectiveLH_NO(fov, aspect, nearPlane, farPlane);
}

void CameraView::LookAt(const glm::vec3& target) {
    const glm::vec3 dir = target - position;
    // A target at the camera gives no direction to normalize, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    const glm::vec3 f = glm::normalize(dir);
    // Looking straight up or down has no defined yaw; borrow the old forward's heading.
    const glm::vec3 up = std::abs(f.y) > 0.9999f ? Forward() : glm::vec3(0.0f, 1.0f, 0.0f);
    rotation = glm::quatLookAtLH(f, up);
}

std::optional<glm::vec3> WorldToScreen(const CameraView& camera, glm::vec2 viewport, const glm::vec3& world) {
    const float depth = glm::dot(world - camera.position, camera.Forward());
    // Depth equals clip.w here, so this also keeps the divide below from zero.
    if (depth <= 0.0f) return std::nullopt;
    const glm::vec4 clip =
        camera.Projection(viewport.x / viewport.y) * camera.View() * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::vec3((ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y, depth);
}

}  // namespace eng
