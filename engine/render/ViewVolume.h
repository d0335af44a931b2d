// The volume a camera sees, for deciding what a draw can skip: meshes wholly outside it, and fog
// where every point of a mesh in view is nearer than the fog starts.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/MeshData.h"

namespace eng {

struct ViewVolume {
    // x, y, z = normal, w = offset; inside is positive.
    glm::vec4 planes[6];
    glm::vec3 corners[8];

    // The volume of a view-projection matrix (clip space from -1 to 1 on every axis).
    static ViewVolume Of(const glm::mat4& viewProj);

    // How far from `eye` the farthest point of `box` (placed in the world by `model`) inside the
    // volume lies; 0 when no part of it is inside.
    float FarthestInView(const glm::mat4& model, const Bounds& box, const glm::vec3& eye) const;
};

// Whether a sphere lies wholly outside the volume of these planes.
bool SphereOutside(const glm::vec4 (&planes)[6], const glm::vec3& centre, float radius);

}  // namespace eng
