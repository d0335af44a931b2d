#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace eng {

// Axis-aligned box in a mesh's own space.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return max - min; }
};

// CPU-side triangle mesh. Faces are flat: every face owns its vertices, so a vertex normal is the
// normal of the face it belongs to. Triangles wind clockwise seen from the side their normal faces.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<uint32_t> indices;
    Bounds bounds;

    // Adds one flat triangle; a degenerate one (no area) is dropped.
    void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    // Adds a quad a-b-c-d; shares its four vertices when it is flat, otherwise splits it in two.
    void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d);
    // Recomputes bounds from the positions (zero box when empty).
    void ComputeBounds();

    size_t TriangleCount() const { return indices.size() / 3; }
};

}  // namespace eng
