/*
 * Builds flat-shaded geometry by appending vertices, normals and indices together, so the three
 * lists stay in step. Adding faces does not touch the bounds; call ComputeBounds() after the last
 * one.
 */
#include "engine/render/MeshData.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace eng {

namespace {

// Below this squared cross-product length a face is treated as having no area.
constexpr float DEGENERATE_AREA2 = 1e-14f;
// How far (relative to the quad's size) the fourth corner may sit off the plane of the other three.
constexpr float FLAT_TOLERANCE = 1e-4f;

}  // namespace

void MeshData::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    // The corner order decides which way the normal points; its length is twice the triangle's
    // area.
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float len2 = glm::dot(n, n);
    if (len2 <= DEGENERATE_AREA2) return;
    const glm::vec3 unit = n / std::sqrt(len2);
    const auto base = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), {a, b, c});
    normals.insert(normals.end(), {unit, unit, unit});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void MeshData::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
    const glm::vec3 n1 = glm::cross(b - a, c - a);
    const glm::vec3 n2 = glm::cross(c - a, d - a);
    const float l1 = glm::dot(n1, n1);
    const float l2 = glm::dot(n2, n2);
    // If either half has no area, AddTriangle() drops that half and keeps the other.
    if (l1 <= DEGENERATE_AREA2 || l2 <= DEGENERATE_AREA2) {
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
        return;
    }
    const glm::vec3 u1 = n1 / std::sqrt(l1);
    const glm::vec3 u2 = n2 / std::sqrt(l2);
    // Compares the cosine of the angle between the halves, so they may differ by about 0.8
    // degrees. A unit square with one corner lifted by 1 gives 0.577 and is split.
    if (glm::dot(u1, u2) < 1.0f - FLAT_TOLERANCE) {
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
        return;
    }
    // The unnormalised sum weights each half by its area.
    const glm::vec3 unit = glm::normalize(n1 + n2);
    const auto base = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), {a, b, c, d});
    normals.insert(normals.end(), {unit, unit, unit, unit});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshData::ComputeBounds() {
    if (positions.empty()) {
        bounds = {};
        return;
    }
    // Starts from a real point, since a zero box would wrongly take in the origin.
    bounds.min = bounds.max = positions.front();
    for (const glm::vec3& p : positions) {
        bounds.min = glm::min(bounds.min, p);
        bounds.max = glm::max(bounds.max, p);
    }
}

}  // namespace eng
