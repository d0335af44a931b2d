/*
 * Computes the corner points of each primitive, passes them as quads and triangles to a MeshData
 * and fills in its bounds last. A box is the rounded-box grid with radius 0; cylinder, disc and
 * ring are stitched from circles of points, and the sphere from its own latitude-longitude
 * function. Corners a, b, c of a face are listed so that the cross product (b - a) x (c - a)
 * points outwards, an order new faces have to keep. Arguments are used unchecked.
 */
#include "engine/render/ProceduralMesh.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace eng {

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

// Point on a circle of `radius` in the xz plane; angle 0 is +x, a quarter turn is +z.
glm::vec3 OnCircle(float radius, float angle, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

// Ring of `segments` points (closing back on the first) at height y.
std::vector<glm::vec3> Circle(float radius, int segments, float y) {
    std::vector<glm::vec3> points(static_cast<size_t>(segments));
    for (int j = 0; j < segments; ++j) points[static_cast<size_t>(j)] = RimPoint(radius, j, segments, y);
    return points;
}

// Bounds depend on the finished set of vertices, so this must follow the last added face.
MeshData Finish(MeshData mesh) {
    mesh.ComputeBounds();
    return mesh;
}

}  // namespace

// `j` is not wrapped: j = segments is a full turn, which rounding can place slightly off point 0.
// To close a loop, take j modulo segments first, as the builders here do.
glm::vec3 RimPoint(float radius, int j, int segments, float y) {
    return OnCircle(radius, TAU * static_cast<float>(j) / static_cast<float>(segments), y);
}

// With radius 0 the quads inside the arcs collapse to zero area, leaving four sides and two caps.
MeshData BuildBox(const glm::vec3& size) {
    return BuildRoundedBox(size, 0.0f, 1);
}

MeshData BuildRoundedBox(const glm::vec3& size, float radius, int segments) {
    // A sphere of `radius` cut into octants, each moved out to its corner of the inner box; the
    // latitude-longitude grid repeats the seam rows and columns, so the quads that cross a seam
    // become the edge strips and flat faces and the whole shape shares one vertex grid.
    const glm::vec3 inner = glm::max(size * 0.5f - glm::vec3(radius), glm::vec3(0.0f));
    const int s = segments;
    // Each half has s + 1 rows, so the equator occurs twice. With s = 2 there are 6 rows at polar
    // angles 0, 45, 90, 90, 135 and 180 degrees, and 12 columns, 3 to a quadrant.
    const int rows = 2 * (s + 1);
    const int cols = 4 * (s + 1);
    std::vector<glm::vec3> grid(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    const auto index = [cols](int r, int c) {
        return static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
    };
    const float quarter = TAU / 4.0f;
    for (int r = 0; r < rows; ++r) {
        const bool upper = r <= s;
        const float polar = quarter * static_cast<float>(upper ? r : r - 1) / static_cast<float>(s);
        for (int c = 0; c < cols; ++c) {
            const int q = c / (s + 1);
            const float azimuth =
                quarter * (static_cast<float>(q) + static_cast<float>(c % (s + 1)) / static_cast<float>(s));
            const glm::vec3 dir{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                std::sin(polar) * std::sin(azimuth)};
            // The signs pick the corner of the inner box. They come from row and quadrant, not
            // from `dir`, because on a seam two grid points share a direction yet must go to
            // different corners.
            const glm::vec3 sign{(q == 0 || q == 3) ? 1.0f : -1.0f, upper ? 1.0f : -1.0f,
                                 q < 2 ? 1.0f : -1.0f};
            grid[index(r, c)] = sign * inner + radius * dir;
        }
    }
    auto at = [&](int r, int c) { return grid[index(r, c % cols)]; };
    MeshData mesh;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < cols; ++c) mesh.AddQuad(at(r + 1, c), at(r, c), at(r, c + 1), at(r + 1, c + 1));
    const int step = s + 1;
    // The pole row has only one distinct point per quadrant, so four columns one step apart are
    // the corners of the flat top. The bottom cap lists them in reverse to face down.
    mesh.AddQuad(at(0, 3 * step), at(0, 2 * step), at(0, step), at(0, 0));
    const int last = rows - 1;
    mesh.AddQuad(at(last, 0), at(last, step), at(last, 2 * step), at(last, 3 * step));
    return Finish(std::move(mesh));
}

// With a radius of 0 at one end, that end's cap triangles and one edge of each side quad collapse,
// which leaves a cone.
MeshData BuildCylinder(float radius, float radiusTop, float height, int segments) {
    const float h = height * 0.5f;
    const auto bottom = Circle(radius, segments, -h);
    const auto top = Circle(radiusTop, segments, h);
    const glm::vec3 bottomCentre{0.0f, -h, 0.0f};
    const glm::vec3 topCentre{0.0f, h, 0.0f};
    MeshData mesh;
    const auto n = static_cast<size_t>(segments);
    for (size_t j = 0; j < n; ++j) {
        const size_t k = (j + 1) % n;
        mesh.AddQuad(bottom[j], top[j], top[k], bottom[k]);
        mesh.AddTriangle(topCentre, top[k], top[j]);
        mesh.AddTriangle(bottomCentre, bottom[j], bottom[k]);
    }
    return Finish(std::move(mesh));
}

MeshData BuildWedge(const glm::vec3& size) {
    const glm::vec3 e = size * 0.5f;
    MeshData mesh;
    mesh.AddQuad({e.x, -e.y, e.z}, {-e.x, -e.y, e.z}, {-e.x, -e.y, -e.z}, {e.x, -e.y, -e.z});
    mesh.AddQuad({e.x, -e.y, e.z}, {e.x, e.y, e.z}, {-e.x, e.y, e.z}, {-e.x, -e.y, e.z});
    // The slope: for size (2, 1, 4) it climbs from y = -0.5 at z = -2 to y = 0.5 at z = 2.
    mesh.AddQuad({-e.x, -e.y, -e.z}, {-e.x, e.y, e.z}, {e.x, e.y, e.z}, {e.x, -e.y, -e.z});
    mesh.AddTriangle({e.x, -e.y, -e.z}, {e.x, e.y, e.z}, {e.x, -e.y, e.z});
    mesh.AddTriangle({-e.x, -e.y, -e.z}, {-e.x, -e.y, e.z}, {-e.x, e.y, e.z});
    return Finish(std::move(mesh));
}

// The modulo makes the closing column reuse exactly the first one's points, so no crack opens. At
// the poles two corners of a quad meet, leaving a triangle. One ring would have only poles and no
// surface.
MeshData BuildSphere(float radius, int segments, int rings) {
    auto point = [&](int ring, int seg) {
        const float polar = TAU * 0.5f * static_cast<float>(ring) / static_cast<float>(rings);
        const float azimuth = TAU * static_cast<float>(seg % segments) / static_cast<float>(segments);
        return glm::vec3{radius * std::sin(polar) * std::cos(azimuth), radius * std::cos(polar),
                         radius * std::sin(polar) * std::sin(azimuth)};
    };
    MeshData mesh;
    for (int r = 0; r < rings; ++r)
        for (int j = 0; j < segments; ++j)
            mesh.AddQuad(point(r + 1, j), point(r, j), point(r, j + 1), point(r + 1, j + 1));
    return Finish(std::move(mesh));
}

MeshData BuildDisc(float radius, int segments) {
    const auto rim = Circle(radius, segments, 0.0f);
    MeshData mesh;
    const auto n = static_cast<size_t>(segments);
    for (size_t j = 0; j < n; ++j) mesh.AddTriangle(glm::vec3(0.0f), rim[(j + 1) % n], rim[j]);
    return Finish(std::move(mesh));
}

MeshData BuildRing(float radius, float innerRadius, float height, int segments) {
    const float h = height * 0.5f;
    const auto outerTop = Circle(radius, segments, h);
    const auto innerTop = Circle(innerRadius, segments, h);
    MeshData mesh;
    const auto n = static_cast<size_t>(segments);
    for (size_t j = 0; j < n; ++j) {
        const size_t k = (j + 1) % n;
        mesh.AddQuad(outerTop[j], innerTop[j], innerTop[k], outerTop[k]);
    }
    // For a flat ring h is 0, so a lower face would coincide with the upper one and the walls
    // would have no height.
    if (height > 0.0f) {
        const auto outerBottom = Circle(radius, segments, -h);
        const auto innerBottom = Circle(innerRadius, segments, -h);
        for (size_t j = 0; j < n; ++j) {
            const size_t k = (j + 1) % n;
            mesh.AddQuad(outerBottom[j], outerBottom[k], innerBottom[k], innerBottom[j]);
            mesh.AddQuad(outerBottom[j], outerTop[j], outerTop[k], outerBottom[k]);
            mesh.AddQuad(innerBottom[j], innerBottom[k], innerTop[k], innerTop[j]);
        }
    }
    return Finish(std::move(mesh));
}

}  // namespace eng
