#include "engine/render/ViewVolume.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <glm/vector_relational.hpp>

namespace eng {

ViewVolume ViewVolume::Of(const glm::mat4& viewProj) {
    ViewVolume v;
    // From the rows of the matrix: -w <= x, y, z <= w.
    const glm::mat4 t = glm::transpose(viewProj);
    for (int i = 0; i < 3; ++i) {
        v.planes[2 * i] = t[3] + t[i];
        v.planes[2 * i + 1] = t[3] - t[i];
    }
    for (glm::vec4& p : v.planes) p /= glm::length(glm::vec3(p));
    const glm::mat4 inv = glm::inverse(viewProj);
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c =
            inv * glm::vec4(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, 1.0f);
        v.corners[i] = glm::vec3(c) / c.w;
    }
    return v;
}

bool SphereOutside(const glm::vec4 (&planes)[6], const glm::vec3& centre, float radius) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
    return false;
}

float ViewVolume::FarthestInView(const glm::mat4& model, const Bounds& box, const glm::vec3& eye) const {
    // The box cut by the volume is convex, so its farthest point is one of its corners; each of
    // those lies on a face of the box (found by clipping the faces) or is a corner of the volume
    // inside the box.
    glm::vec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = glm::vec3(model * glm::vec4(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                           i & 4 ? box.max.z : box.min.z, 1.0f));
    constexpr int FACES[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    float far2 = 0.0f;
    for (const auto& face : FACES) {
        // A cut keeps the corners inside and adds one at each change of side: at most half as
        // many again even when rounding leaves the polygon a little concave, so 4 grow to 42.
        glm::vec3 poly[42], cut[42];
        int n = 4;
        for (int k = 0; k < 4; ++k) poly[k] = c[face[k]];
        for (const glm::vec4& p : planes) {
            int m = 0;
            for (int k = 0; k < n; ++k) {
                const glm::vec3& a = poly[k];
                const glm::vec3& b = poly[(k + 1) % n];
                const float da = glm::dot(glm::vec3(p), a) + p.w, db = glm::dot(glm::vec3(p), b) + p.w;
                if (da >= 0.0f) cut[m++] = a;
                if ((da >= 0.0f) != (db >= 0.0f)) cut[m++] = a + (b - a) * (da / (da - db));
            }
            n = m;
            std::copy_n(cut, n, poly);
        }
        for (int k = 0; k < n; ++k) far2 = std::max(far2, glm::dot(poly[k] - eye, poly[k] - eye));
    }
    // A flat box has no inside for a corner of the volume to lie in.
    if (std::abs(glm::determinant(glm::mat3(model))) > 1e-12f) {
        const glm::mat4 toBox = glm::inverse(model);
        const glm::vec3 slack = (box.max - box.min) * 1e-4f;
        for (const glm::vec3& corner : corners) {
            const glm::vec3 q(toBox * glm::vec4(corner, 1.0f));
            if (glm::all(glm::greaterThanEqual(q, box.min - slack)) &&
                glm::all(glm::lessThanEqual(q, box.max + slack)))
                far2 = std::max(far2, glm::dot(corner - eye, corner - eye));
        }
    }
    return std::sqrt(far2);
}

}  // namespace eng
