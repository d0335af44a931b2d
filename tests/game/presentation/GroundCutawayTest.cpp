// The ground under the arena is drawn without what the track hides: every ground point the eye
// can see must still be drawn, exactly once, and the whole disc comes back wherever the cut
// cannot be trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/assets/Template.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralMesh.h"
#include "game/presentation/GroundCutaway.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using namespace kurvo;

constexpr float PI = std::numbers::pi_v<float>;

// How many of the mesh's triangles hold the ground point (x, z): on or within 1 mm of their
// edges (`touching`), and well inside (`inside`, for telling overlaps from shared edges).
struct Holding {
    int touching = 0;
    int inside = 0;
};
Holding TrianglesHolding(const eng::MeshData& mesh, float x, float z) {
    Holding h;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3& a = mesh.positions[mesh.indices[i]];
        const glm::vec3& b = mesh.positions[mesh.indices[i + 1]];
        const glm::vec3& c = mesh.positions[mesh.indices[i + 2]];
        // Distance of the point from the edge's line, positive on the triangle's side.
        const auto side = [&](const glm::vec3& p, const glm::vec3& q) {
            return ((q.z - p.z) * (x - p.x) - (q.x - p.x) * (z - p.z)) / std::hypot(q.x - p.x, q.z - p.z);
        };
        const float least = std::min({side(a, b), side(b, c), side(c, a)});
        if (least >= -1e-3f) ++h.touching;
        if (least > 1e-2f) ++h.inside;
    }
    return h;
}

// Whether a point at (dx, dz) from a regular polygon's centre lies inside it (corners at
// `radius`, the first on +x, as the round meshes are built).
bool InPolygon(float dx, float dz, float radius, int segments) {
    const float step = 2.0f * PI / static_cast<float>(segments);
    const float angle = std::atan2(dz, dx);
    const float mid = (std::floor(angle / step) + 0.5f) * step;
    return std::hypot(dx, dz) * std::cos(angle - mid) <= radius * std::cos(step * 0.5f);
}

// What the sampling found over the ground disc.
struct Sampled {
    int visibleUncovered = 0;  // seen by the eye, yet not drawn: a hole in the picture
    int overlapping = 0;       // drawn twice
    int hidden = 0;
    int hiddenLeftOut = 0;  // hidden and not drawn: the saving
};

// Samples the ground disc (ground space, disc at y = 0) every `step` metres; `hiddenAt` says
// whether the line from the eye to a ground point is blocked.
template <typename Hidden>
Sampled Sample(const eng::MeshData& mesh, float groundRadius, float step, Hidden hiddenAt) {
    Sampled s;
    for (float x = -groundRadius; x <= groundRadius; x += step)
        for (float z = -groundRadius; z <= groundRadius; z += step) {
            if (!InPolygon(x, z, groundRadius - 0.01f, 48)) continue;
            const Holding holding = TrianglesHolding(mesh, x, z);
            if (holding.inside > 1) ++s.overlapping;
            if (hiddenAt(x, z)) {
                ++s.hidden;
                if (holding.touching == 0) ++s.hiddenLeftOut;
            } else if (holding.touching == 0) {
                ++s.visibleUncovered;
            }
        }
    return s;
}

TEST(GroundCutaway, TheGroundIsCutOnlyWhereTheCoverHidesItFromTheEye) {
    GroundCover cover;
    cover.groundRadius = 140;
    cover.groundSegments = 48;
    cover.centre = {3, -2};
    cover.height = 9;
    cover.radius = 21.5f;
    cover.holeRadius = 4.75f;
    struct Case {
        const char* name;
        glm::vec3 eye;
    };
    const Case cases[] = {
        {"high over the centre", {3, 40, -2}},
        {"play view behind a car", {-4, 9 + 14, -20}},
        {"over the hole, looking down it", {3.5f, 9 + 6, -2.5f}},
        {"low over the edge", {-16, 9 + 4, 6}},
        {"beside the arena, high", {-30, 9 + 25, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::MeshData mesh;
        ASSERT_TRUE(BuildUncoveredGround(cover, c.eye, mesh));
        for (const glm::vec3& n : mesh.normals) EXPECT_GT(n.y, 0.999f);
        // The rim is the disc's own, so the ground meets what lies around it as before.
        const eng::MeshData disc = eng::BuildDisc(cover.groundRadius, cover.groundSegments);
        EXPECT_EQ(mesh.bounds.min, disc.bounds.min);
        EXPECT_EQ(mesh.bounds.max, disc.bounds.max);
        const Sampled s = Sample(mesh, cover.groundRadius, 1.9f, [&](float x, float z) {
            // Where the line from the eye to the point crosses the cover's plane.
            const float f = (c.eye.y - cover.height) / c.eye.y;
            const float qx = c.eye.x + (x - c.eye.x) * f - cover.centre.x;
            const float qz = c.eye.z + (z - c.eye.z) * f - cover.centre.y;
            const float r = std::hypot(qx, qz);
            return r < cover.radius && r > cover.holeRadius;
        });
        EXPECT_EQ(s.visibleUncovered, 0);
        EXPECT_EQ(s.overlapping, 0);
        ASSERT_GT(s.hidden, 0);
        EXPECT_GT(s.hiddenLeftOut, s.hidden * 9 / 10);
    }
}

TEST(GroundCutaway, TheWholeDiscStaysWhenTheCutCannotBeTrusted) {
    GroundCover cover;
    cover.groundRadius = 140;
    cover.groundSegments = 48;
    cover.height = 9;
    cover.radius = 21.5f;
    cover.holeRadius = 4.75f;
    GroundCover noCover = cover;
    noCover.radius = noCover.holeRadius;  // a hole as wide as the cover: nothing hidden
    struct Case {
        const char* name;
        GroundCover cover;
        glm::vec3 eye;
    };
    const Case cases[] = {
        {"eye level with the cover", cover, {0, 9, -10}},
        {"eye under the cover", cover, {0, 4, 0}},
        {"eye under the ground", cover, {30, -2, 0}},
        {"shadow past the ground's rim", cover, {30, 9 + 1.5f, 0}},
        {"shadow wider than the ground", cover, {0, 9 + 0.5f, 0}},
        {"nothing hidden", noCover, {0, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::MeshData mesh;
        EXPECT_FALSE(BuildUncoveredGround(c.cover, c.eye, mesh));
    }
}

// The ground of an environment and a round's track (as the templates make them) under a match.
struct GroundRig : test::CarFixture {
    static constexpr int TRACK_SEGMENTS = 32;
    eng::GameObject& ground = scene().CreateObject("Ground");
    eng::GameObject& track = scene().CreateObject("Track");
    eng::GameObject& surface = scene().CreateObject("Surface", &track.GetTransform());
    eng::MeshRenderer& groundLook = ground.AddComponent<eng::MeshRenderer>();
    eng::MeshRenderer& trackLook = surface.AddComponent<eng::MeshRenderer>();
    GroundCutaway* cutaway = nullptr;

    GroundRig() {
        ground.GetTransform().SetPosition({0, -9, 0});
        eng::PrimitiveShape disc;
        disc.kind = eng::PrimitiveKind::Disc;
        disc.radius = 140;
        disc.segments = 48;
        groundLook.SetMesh(disc);
        auto dirt = std::make_shared<eng::Material>();
        dirt->hasMainTexture = true;
        dirt->mainTexture.pattern = eng::TexturePattern::Noise;
        groundLook.sharedMaterials = {dirt};
        surface.GetTransform().SetLocalPosition({0, -0.5f, 0});
        eng::PrimitiveShape ring;
        ring.kind = eng::PrimitiveKind::Ring;
        ring.radius = 22;
        ring.innerRadius = 4.5f;
        ring.height = 1;
        ring.segments = TRACK_SEGMENTS;
        trackLook.SetMesh(ring);
        trackLook.sharedMaterials = {std::make_shared<eng::Material>()};
        match->environmentTrack = track;
        cutaway = &ground.AddComponent<GroundCutaway>();
        Frames(1);
    }

    static eng::CameraView View(glm::vec3 at, glm::vec3 lookAt) {
        eng::CameraView v;
        v.position = at;
        v.LookAt(lookAt);
        return v;
    }
    // The mesh the renderer is given for the view, or null for the whole disc.
    const eng::MeshData* Drawn(const eng::CameraView& view) {
        return groundLook.viewMesh ? groundLook.viewMesh(view).mesh : nullptr;
    }
    uint64_t Revision(const eng::CameraView& view) { return groundLook.viewMesh(view).revision; }

    // Whether the track's top (its real polygons, wherever the track stands) blocks the line
    // from the eye to the ground point (x, z) of the ground's space.
    bool TrackHides(const glm::vec3& eye, float x, float z) const {
        const glm::vec3 g = ground.GetTransform().position();
        const glm::vec3 p{g.x + x, g.y, g.z + z};
        const glm::vec3 top = surface.GetTransform().position() + glm::vec3(0, 0.5f, 0);
        const float f = (eye.y - top.y) / (eye.y - p.y);
        const float qx = eye.x + (p.x - eye.x) * f - top.x;
        const float qz = eye.z + (p.z - eye.z) * f - top.z;
        return InPolygon(qx, qz, 22, TRACK_SEGMENTS) && !InPolygon(qx, qz, 4.5f, TRACK_SEGMENTS);
    }
};

TEST(GroundCutaway, AMatchGroundLeavesOutWhatTheTrackHidesFromTheCamera) {
    GroundRig rig;
    // The track wherever it stands: the round's root may be moved.
    rig.track.GetTransform().SetPosition({6, 0, -4});
    const eng::CameraView views[] = {
        GroundRig::View({6, 16, -18}, {6, 0, -6}),   // play view
        GroundRig::View({6, 12, -4}, {6, 0, -4}),    // straight down the hole
        GroundRig::View({-14, 4, 2}, {-30, -9, 2}),  // low over the edge, watching a car fall
    };
    for (const eng::CameraView& view : views) {
        SCOPED_TRACE(view.position.x + view.position.y);
        const eng::MeshData* mesh = rig.Drawn(view);
        ASSERT_NE(mesh, nullptr);
        const Sampled s =
            Sample(*mesh, 140, 1.9f, [&](float x, float z) { return rig.TrackHides(view.position, x, z); });
        EXPECT_EQ(s.visibleUncovered, 0);
        EXPECT_EQ(s.overlapping, 0);
        EXPECT_GT(s.hiddenLeftOut, s.hidden * 8 / 10);
    }

    // The same view keeps its mesh (nothing to upload again); a moved eye gets a new one.
    const eng::CameraView play = views[0];
    const uint64_t first = rig.Revision(play);
    EXPECT_EQ(rig.Revision(play), first);
    eng::CameraView shaken = play;
    shaken.position.x += 0.05f;
    EXPECT_NE(rig.Revision(shaken), first);
}

TEST(GroundCutaway, TheWholeGroundIsDrawnWhereTheTrackCannotBeCountedOn) {
    const eng::CameraView play = GroundRig::View({0, 16, -14}, {0, 0, -2});
    struct Case {
        const char* name;
        void (*change)(GroundRig&);
        eng::CameraView view;
    };
    const Case cases[] = {
        {"the camera under the track", [](GroundRig&) {}, GroundRig::View({0, -3, -30}, {0, 0, 0})},
        {"the camera just over the track", [](GroundRig&) {}, GroundRig::View({0, 0.6f, -10}, {0, 0, 0})},
        {"the track switched off", [](GroundRig& r) { r.surface.SetActive(false); }, play},
        {"a see-through track", [](GroundRig& r) { r.trackLook.sharedMaterials[0]->color.a = 0.5f; }, play},
        {"no match", [](GroundRig& r) { r.match->environmentTrack = nullptr; }, play},
        {"a tilted track", [](GroundRig& r) { r.track.GetTransform().SetRotation(eng::Euler(5, 0, 0)); },
         play},
        {"the cutaway switched off", [](GroundRig& r) { r.cutaway->SetEnabled(false); }, play},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroundRig rig;
        ASSERT_NE(rig.Drawn(play), nullptr);
        c.change(rig);
        EXPECT_EQ(rig.Drawn(c.view), nullptr);
    }
}

TEST(GroundCutaway, EveryEnvironmentsGroundIsCutAway) {
    test::CarFixture f;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string error;
        eng::GameObject* env = eng::Instantiate("@templates/environments/Environment" + std::to_string(i),
                                                eng::Vec3(0), eng::Quat(1, 0, 0, 0), nullptr, &error);
        ASSERT_NE(env, nullptr) << error;
        eng::Transform* ground = env->GetTransform().Find("Ground");
        ASSERT_NE(ground, nullptr);
        EXPECT_NE(ground->Object().GetComponent<GroundCutaway>(), nullptr);
        const auto* look = ground->Object().GetComponent<eng::MeshRenderer>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->mesh.kind, eng::PrimitiveKind::Disc);
        // The far ring reaches under the ground's rim; level with it, the two would fight over
        // those pixels, and which one wins would hang on how the ground is cut.
        eng::Transform* far = env->GetTransform().Find("FarRing");
        ASSERT_NE(far, nullptr);
        const auto* farLook = far->Object().GetComponent<eng::MeshRenderer>();
        ASSERT_NE(farLook, nullptr);
        ASSERT_GT(farLook->mesh.radius, look->mesh.radius);
        EXPECT_GT(farLook->mesh.innerRadius, 0.9f * look->mesh.radius);
        EXPECT_LT(far->position().y + farLook->mesh.height * 0.5f, ground->position().y - 0.005f);
    }
}

}  // namespace
