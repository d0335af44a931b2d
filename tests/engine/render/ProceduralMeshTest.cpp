/*
 * Checks primitive meshes built from a kind and JSON parameters by measuring their geometry
 * instead of comparing stored vertices. A table pairs each shape with its expected bounds and its
 * volume or area, and one parameterised test runs the same checks of indices, normals, winding and
 * closedness over every row. The remaining tests cover the parsing side: bad parameters must give
 * a helpful message, and the key of a shape must tell different meshes apart while treating equal
 * ones as the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/PrimitiveShape.h"

namespace {

using nlohmann::json;
constexpr double PI = std::numbers::pi;

// Area of a regular n-gon with its corners at distance r, as n triangles with an angle of 2 pi / n
// at the centre. For n = 4 and r = 1 that is 0.5 * 4 * 1 * sin(90 degrees) = 2. Faceted round
// shapes are measured against this, not against the true circle.
double PolygonArea(int n, double r) {
    return 0.5 * n * r * r * std::sin(2.0 * PI / n);
}

struct MeshCase {
    const char* name;
    const char* kind;
    json params;
    // Expected corners of the bounding box.
    glm::vec3 min, max;
    bool closed;    // watertight solid; otherwise a flat sheet facing +y
    // The two are equal where the facets give an exact figure, and differ where they only
    // approximate a curved surface. A flat sheet is compared with lo alone.
    double lo, hi;  // expected volume (closed) or area (flat) range
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const MeshCase& c) {
    return os << c.name;
}

// Adds up the inner box, a slab of thickness r on each face, the quarter cylinders along the edges
// (four per axis make one whole cylinder) and the eight corner pieces, which make one sphere. For
// size 2 x 1 x 3 and r = 0.25 the inner box is 1.5 x 0.5 x 2.5 and the total is about 5.70,
// against 6 for the sharp box.
double RoundedBoxVolume(glm::dvec3 size, double r) {
    const glm::dvec3 in = size - 2.0 * r;
    return in.x * in.y * in.z + 2.0 * r * (in.x * in.y + in.y * in.z + in.z * in.x) +
           PI * r * r * (in.x + in.y + in.z) + 4.0 / 3.0 * PI * r * r * r;
}

// Segment counts of the circular shapes are multiples of four, so corners land on both the x and z
// axes and the bounds reach the full radius. With another count, such as 6, they would fall short
// on one axis. Facets lie inside the curve they stand for, so the smooth volume is the upper limit
// for the sphere and the rounded box.
const MeshCase MESH_CASES[] = {
    {"Box", "box", {{"size", {2, 1, 3}}}, {-1, -0.5f, -1.5f}, {1, 0.5f, 1.5f}, true, 6, 6},
    {"RoundedBoxSharp",
     "roundedBox",
     {{"size", {2, 1, 3}}, {"radius", 0}},
     {-1, -0.5f, -1.5f},
     {1, 0.5f, 1.5f},
     true,
     6,
     6},
    {"RoundedBox",
     "roundedBox",
     {{"size", {2, 1, 3}}, {"radius", 0.25}, {"segments", 3}},
     {-1, -0.5f, -1.5f},
     {1, 0.5f, 1.5f},
     true,
     0.98 * RoundedBoxVolume({2, 1, 3}, 0.25),
     RoundedBoxVolume({2, 1, 3}, 0.25)},
    // One facet per quarter arc and nothing flat left: an octahedron, volume 4/3 r^3.
    {"RoundedBoxFullyRound",
     "roundedBox",
     {{"size", 1}, {"radius", 0.5}, {"segments", 1}},
     {-0.5f, -0.5f, -0.5f},
     {0.5f, 0.5f, 0.5f},
     true,
     1.0 / 6.0,
     1.0 / 6.0},
    {"Cylinder",
     "cylinder",
     {{"radius", 2}, {"height", 3}, {"segments", 8}},
     {-2, -1.5f, -2},
     {2, 1.5f, 2},
     true,
     PolygonArea(8, 2) * 3,
     PolygonArea(8, 2) * 3},
    {"Cone",
     "cylinder",
     {{"radius", 1}, {"radiusTop", 0}, {"height", 3}, {"segments", 4}},
     {-1, -1.5f, -1},
     {1, 1.5f, 1},
     true,
     PolygonArea(4, 1),
     PolygonArea(4, 1)},
    {"Wedge", "wedge", {{"size", {2, 1, 3}}}, {-1, -0.5f, -1.5f}, {1, 0.5f, 1.5f}, true, 3, 3},
    {"Sphere",
     "sphere",
     {{"radius", 2}, {"segments", 12}, {"rings", 6}},
     {-2, -2, -2},
     {2, 2, 2},
     true,
     0.8 * 32.0 / 3.0 * PI,
     32.0 / 3.0 * PI},
    {"Disc",
     "disc",
     {{"radius", 2}, {"segments", 16}},
     {-2, 0, -2},
     {2, 0, 2},
     false,
     PolygonArea(16, 2),
     PolygonArea(16, 2)},
    {"FlatRing",
     "ring",
     {{"radius", 2}, {"innerRadius", 1}, {"segments", 16}},
     {-2, 0, -2},
     {2, 0, 2},
     false,
     PolygonArea(16, 2) - PolygonArea(16, 1),
     PolygonArea(16, 2) - PolygonArea(16, 1)},
    {"Band",
     "ring",
     {{"radius", 2}, {"innerRadius", 1}, {"height", 0.5}, {"segments", 16}},
     {-2, -0.25f, -2},
     {2, 0.25f, 2},
     true,
     (PolygonArea(16, 2) - PolygonArea(16, 1)) * 0.5,
     (PolygonArea(16, 2) - PolygonArea(16, 1)) * 0.5},
};

class PrimitiveMesh : public testing::TestWithParam<MeshCase> {};

using Key = std::tuple<long, long, long>;
// Flat shading gives one corner several vertices with different normals, so edges are matched by
// position and not by index. Rounding to 1e-4 absorbs small float differences between those
// copies.
Key Quantize(const glm::vec3& p) {
    return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

TEST_P(PrimitiveMesh, IsWellFormedFlatShadedAndOutwardFacing) {
    const MeshCase& c = GetParam();
    std::string error;
    const auto mesh = eng::BuildPrimitive(c.kind, c.params, error);
    ASSERT_TRUE(mesh) << error;
    ASSERT_EQ(mesh->positions.size(), mesh->normals.size());
    ASSERT_GT(mesh->indices.size(), 0u);
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    // Must stop the test on failure, because the loop below uses these indices without checking
    // them.
    for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->positions.size());

    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(mesh->bounds.min[a], c.min[a], 1e-4) << "axis " << a;
        EXPECT_NEAR(mesh->bounds.max[a], c.max[a], 1e-4) << "axis " << a;
    }

    double volume = 0.0, area = 0.0;
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        const uint32_t ia = mesh->indices[t], ib = mesh->indices[t + 1], ic = mesh->indices[t + 2];
        const glm::dvec3 a = mesh->positions[ia], b = mesh->positions[ib], cc = mesh->positions[ic];
        const glm::dvec3 cross = glm::cross(b - a, cc - a);
        // A triangle without area has no direction, and normalising its cross product would divide
        // by zero.
        ASSERT_GT(glm::length(cross), 0.0) << "degenerate triangle " << t / 3;
        const glm::dvec3 faceNormal = glm::normalize(cross);
        for (uint32_t i : {ia, ib, ic}) {
            EXPECT_NEAR(glm::length(mesh->normals[i]), 1.0f, 1e-5);
            // Flat shading: every corner carries its face's normal, consistent with the winding.
            EXPECT_GT(glm::dot(glm::dvec3(mesh->normals[i]), faceNormal), 0.9999) << "triangle " << t / 3;
        }
        // Signed volume of the tetrahedron between this triangle and the origin. Over a closed
        // mesh wound outwards the parts facing away from the origin count positive, the others
        // negative, and the sum is the enclosed volume. A mesh wound inwards gives a negative
        // total. For a flat sheet the figure is not used.
        volume += glm::dot(a, glm::cross(b, cc)) / 6.0;
        area += 0.5 * glm::length(cross);
        if (!c.closed) {
            EXPECT_GT(faceNormal.y, 0.9999) << "flat sheet must face +y";
        }
        const Key k[3] = {Quantize(a), Quantize(b), Quantize(cc)};
        // Counts edges with their direction; the modulo closes the triangle from its third corner
        // back to the first.
        for (int e = 0; e < 3; ++e) ++edges[{k[e], k[(e + 1) % 3]}];
    }
    if (c.closed) {
        // Watertight and consistently wound: every directed edge meets exactly its reverse,
        // with equal multiplicity (a flat quad's diagonal appears inside one face).
        for (const auto& [edge, count] : edges) {
            // Two neighbours with the same winding run along their common edge in opposite
            // directions, so a missing reverse means a hole or a flipped triangle.
            const auto rev = edges.find({edge.second, edge.first});
            ASSERT_NE(rev, edges.end()) << "open edge in " << c.name;
            EXPECT_EQ(rev->second, count);
        }
        EXPECT_GE(volume, c.lo * (1 - 1e-4)) << "inward-facing or holed solid";
        EXPECT_LE(volume, c.hi * (1 + 1e-4));
    } else {
        EXPECT_NEAR(area, c.lo, 1e-4 * c.lo);
    }
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, PrimitiveMesh, testing::ValuesIn(MESH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrimitiveShape, RejectsBadParametersWithTheKeyAndTheExpectation) {
    struct Bad {
        const char* kind;
        json params;
        // Only a part of the message, so the rest of its wording can change without breaking the
        // test.
        const char* mustSay;
    };
    // Some rows sit on or just past a limit: a ring whose inner radius equals the outer one, or a
    // rounding of 0.3 where half the smallest size is 0.2.
    const Bad cases[] = {
        {"pyramid", json::object(), "unknown primitive \"pyramid\""},
        {"box", json::array({1, 2}), "must be an object"},
        {"box", {{"sise", 1}}, "box \"sise\": unknown parameter, expected one of: size"},
        {"box", {{"size", {1, 2}}}, "box \"size\": expected a positive number or [x, y, z]"},
        {"box", {{"size", {1, -2, 3}}}, "box \"size\""},
        {"box", {{"size", "big"}}, "box \"size\""},
        {"cylinder", {{"segments", 2}}, "cylinder \"segments\": expected an integer from 3 to 256, got 2"},
        {"cylinder", {{"segments", 8.5}}, "cylinder \"segments\": expected an integer"},
        {"cylinder", {{"height", 0}}, "cylinder \"height\": expected a number from"},
        {"sphere", {{"radius", "1"}}, "sphere \"radius\": expected a number, got \"1\""},
        {"ring", {{"radius", 1}, {"innerRadius", 1}}, "ring \"innerRadius\": expected a number from 0 to"},
        {"roundedBox", {{"size", {1, 0.4, 1}}, {"radius", 0.3}}, "(half the smallest size), got 0.3"},
        {"disc", {{"radius", 1}, {"height", 1}}, "disc \"height\": unknown parameter"},
    };
    for (const Bad& b : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(eng::BuildPrimitive(b.kind, b.params, error)) << b.kind << " " << b.params.dump();
        EXPECT_NE(error.find(b.mustSay), std::string::npos) << "got: " << error;
    }
}

TEST(PrimitiveShape, KeyIsEqualExactlyWhenTheMeshIsTheSame) {
    std::string error;
    // ASSERT_TRUE cannot be used in a lambda that returns a value, so a failed parse is recorded
    // and an empty key returned.
    auto key = [&](const char* kind, const json& params) {
        const auto shape = eng::ParsePrimitive(kind, params, error);
        EXPECT_TRUE(shape) << error;
        return shape ? eng::PrimitiveKey(*shape) : std::string();
    };
    // Left-out parameters count as their defaults, so spelling the defaults out must not change
    // the key.
    EXPECT_EQ(key("cylinder", json::object()), key("cylinder", {{"radius", 0.5}, {"height", 1}}));
    EXPECT_EQ(key("box", {{"size", 2}}), key("box", {{"size", {2, 2, 2}}}));
    EXPECT_NE(key("cylinder", json::object()), key("cylinder", {{"segments", 17}}));
    // Same size but another kind, so the kind has to be part of the key.
    EXPECT_NE(key("box", {{"size", 1}}), key("wedge", {{"size", 1}}));
    // As a float, 1.0000001 is the next value above 1. A key rounded to six digits would make
    // these two discs equal.
    EXPECT_NE(key("disc", {{"radius", 1.0}}), key("disc", {{"radius", 1.0000001}}));
    // A cylinder given only a bottom radius is a straight cylinder, not a cone to the default top.
    const auto shape = eng::ParsePrimitive("cylinder", {{"radius", 2}}, error);
    ASSERT_TRUE(shape);
    EXPECT_FLOAT_EQ(shape->radiusTop, 2.0f);
}

}  // namespace
