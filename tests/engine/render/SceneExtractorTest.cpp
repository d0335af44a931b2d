#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SceneExtractor.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/Recorder.h"

namespace {

struct ExtractFixture : test::EngineFixture {
    eng::SceneExtractor extractor;
    eng::RenderFrame frame;
    int uploads = 0;
    // Every upload's target: NO_MESH for a new mesh, else the mesh whose contents it replaces.
    std::vector<eng::MeshId> targets;
    eng::SceneExtractor::MeshUploader upload = [this](const eng::MeshData&, eng::MeshId into) {
        targets.push_back(into);
        return into != eng::NO_MESH ? into : static_cast<eng::MeshId>(++uploads);
    };

    void Extract(float alpha = 1.0f) {
        frame.Clear();
        extractor.Extract(engine, frame, upload, alpha);
    }
    eng::MeshRenderer& Renderer(eng::GameObject& o, eng::Color color,
                                eng::PrimitiveKind kind = eng::PrimitiveKind::Box) {
        auto& mr = o.AddComponent<eng::MeshRenderer>();
        eng::PrimitiveShape shape;
        shape.kind = kind;
        shape.size = {2, 1, 4};
        mr.SetMesh(shape);
        auto m = std::make_shared<eng::Material>();
        m->name = "M";
        m->color = color;
        mr.sharedMaterials = {m};
        return mr;
    }
};

TEST(SceneExtractorTest, MeshesCarryTheirMaterialsAndOnlyVisibleOnesAreDrawn) {
    ExtractFixture f;
    auto& a = f.scene().CreateObject("A");
    a.GetTransform().SetPosition({1, 2, 3});
    auto& ra = f.Renderer(a, {1, 0, 0, 1});
    auto& b = f.scene().CreateObject("B");
    auto& rb = f.Renderer(b, {0, 0, 1, 0.4f});
    rb.sharedMaterials[0]->hasMainTexture = true;
    rb.sharedMaterials[0]->mainTexture = {eng::TexturePattern::Stripes, {1, 1, 1, 1}, {0, 0, 0, 1}, {4, 2}};
    rb.sharedMaterials[0]->SetTextureOffset(eng::Material::MAIN_TEX, {0.25f, 0.5f});
    auto& hidden = f.scene().CreateObject("Hidden");
    f.Renderer(hidden, {0, 1, 0, 1});
    hidden.SetActive(false);
    auto& off = f.scene().CreateObject("Off");
    f.Renderer(off, {0, 1, 0, 1}).SetEnabled(false);

    f.Extract();
    ASSERT_EQ(f.frame.items.size(), 2u);
    const eng::DrawItem& ia = f.frame.items[0];
    EXPECT_EQ(ia.color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(glm::vec3(ia.model[3]), glm::vec3(1, 2, 3));
    EXPECT_EQ(ia.pattern.kind, eng::PatternKind::None);
    const eng::DrawItem& ib = f.frame.items[1];
    EXPECT_EQ(ib.pattern.kind, eng::PatternKind::Stripes);
    EXPECT_EQ(ib.pattern.color1, glm::vec4(0, 0, 1, 0.4f));  // white tinted by the main colour
    EXPECT_EQ(ib.pattern.tiling, glm::vec2(4, 2));
    EXPECT_EQ(ib.pattern.offset, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(ib.pattern.boundsMin, glm::vec2(-1, -2));  // texture space spans the mesh's x and z
    EXPECT_EQ(ib.pattern.boundsSize, glm::vec2(2, 4));
    // Same shape, same shared mesh: uploaded once, and never again on later frames.
    EXPECT_EQ(ia.mesh, ib.mesh);
    f.Extract();
    EXPECT_EQ(f.uploads, 1);

    // A colour change through the per-object copy shows on the next frame.
    ra.material()->color = {0, 1, 0, 1};
    f.Extract();
    EXPECT_EQ(f.frame.items[0].color, glm::vec4(0, 1, 0, 1));
}

TEST(SceneExtractorTest, ViewMeshesAreUploadedWhenTheyChangeAndKeepTheirRenderersPattern) {
    ExtractFixture f;
    auto& ground = f.scene().CreateObject("Ground");
    auto& mr = f.Renderer(ground, {1, 1, 1, 1});
    mr.sharedMaterials[0]->hasMainTexture = true;
    mr.sharedMaterials[0]->mainTexture = {eng::TexturePattern::Noise, {1, 1, 1, 1}, {0, 0, 0, 1}, {4, 4}};
    eng::MeshData cut;  // a part of the box's top, far from the box's corners
    cut.AddTriangle({0, 0.5f, 0}, {0.2f, 0.5f, 0}, {0, 0.5f, -0.2f});
    cut.ComputeBounds();
    uint64_t revision = eng::MeshRenderer::NewViewMeshRevision();
    bool offer = true;
    glm::vec3 seenFrom{0.0f};
    mr.viewMesh = [&](const eng::CameraView& view) {
        seenFrom = view.position;
        return offer ? eng::ViewMesh{&cut, revision} : eng::ViewMesh{};
    };
    f.frame.camera.position = {3, 4, 5};

    f.Extract();
    EXPECT_EQ(seenFrom, glm::vec3(3, 4, 5));  // asked with the view being drawn
    ASSERT_EQ(f.frame.items.size(), 1u);
    const eng::MeshId viewId = f.frame.items[0].mesh;
    EXPECT_EQ(f.targets, std::vector<eng::MeshId>{eng::NO_MESH});
    // Pattern space and reach are the box's, so the part looks as it did in the whole.
    EXPECT_EQ(f.frame.items[0].pattern.boundsMin, glm::vec2(-1, -2));
    EXPECT_EQ(f.frame.items[0].pattern.boundsSize, glm::vec2(2, 4));
    EXPECT_FLOAT_EQ(f.frame.items[0].radius, glm::length(glm::vec3(1, 0.5f, 2)));

    f.Extract();  // same revision: nothing to upload
    EXPECT_EQ(f.targets.size(), 1u);
    revision = eng::MeshRenderer::NewViewMeshRevision();
    f.Extract();  // new contents go into the same mesh
    EXPECT_EQ(f.targets.back(), viewId);
    EXPECT_EQ(f.frame.items[0].mesh, viewId);

    offer = false;  // the renderer's own box again; the view mesh's storage becomes spare
    f.Extract();
    EXPECT_EQ(f.targets.back(), eng::NO_MESH);
    EXPECT_NE(f.frame.items[0].mesh, viewId);
    EXPECT_EQ(f.extractor.ViewMeshCount(), 1u);

    // Another view mesh (a new ground after a scene change) reuses the spare storage.
    eng::MeshData other = cut;
    mr.viewMesh = [&](const eng::CameraView&) { return eng::ViewMesh{&other, revision}; };
    f.Extract();
    EXPECT_EQ(f.targets.back(), viewId);
    EXPECT_EQ(f.frame.items[0].mesh, viewId);
    EXPECT_EQ(f.extractor.ViewMeshCount(), 1u);
    const size_t uploads = f.targets.size();
    mr.viewMesh = [&](const eng::CameraView&) { return eng::ViewMesh{&cut, revision}; };
    f.Extract();  // a mesh not seen last frame is uploaded, whatever its revision says
    EXPECT_EQ(f.targets.size(), uploads + 1);
    EXPECT_EQ(f.extractor.ViewMeshCount(), 2u);  // the one drawn and the one left spare
}

TEST(SceneExtractorTest, TrailsParticlesAndLabelsBecomeRibbonsSpritesAndWorldText) {
    ExtractFixture f;
    auto& car = f.scene().CreateObject("Car");
    auto& trail = car.AddComponent<eng::TrailRenderer>();
    trail.startColor = {0, 0, 0, 0.8f};
    trail.endColor = {0, 0, 0, 0};
    trail.minVertexDistance = 0.05f;
    for (int i = 1; i <= 5; ++i) {
        car.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        f.Frames(1);
    }
    auto& label = f.scene().CreateObject("Name", &car.GetTransform());
    label.GetTransform().SetLocalPosition({0, 2, 0});
    auto& name = label.AddComponent<eng::ui::Text>();
    name.SetText("Moon Maker");
    name.fontSize = 54;
    auto& fx = f.scene().CreateObject("Poof").AddComponent<eng::ParticleEffect>();
    fx.count = 12;
    fx.lifetime = 10;
    // Texts on a canvas belong to the interface, not to the world.
    auto& canvas = f.scene().CreateObject("Canvas");
    canvas.AddComponent<eng::ui::Canvas>();
    f.scene().CreateObject("Hud", &canvas.GetTransform()).AddComponent<eng::ui::Text>().SetText("Kills: 1");
    f.input.SetScreenSize(1920, 1080);
    f.Frames(1);

    f.Extract();
    ASSERT_EQ(f.frame.ribbons.size(), 1u);
    const eng::Ribbon& r = f.frame.ribbons[0];
    EXPECT_GE(f.frame.PointsOf(r).size(), 5u);
    EXPECT_EQ(f.frame.PointsOf(r).back(), glm::vec3(5, 0, 0));  // runs on to the car
    EXPECT_EQ(r.headColor, glm::vec4(0, 0, 0, 0.8f));
    EXPECT_EQ(r.tailColor, glm::vec4(0, 0, 0, 0));
    EXPECT_EQ(static_cast<int>(f.frame.sprites.size()), fx.AliveCount());
    EXPECT_GT(f.frame.sprites.size(), 0u);
    ASSERT_EQ(f.frame.labels.size(), 1u);
    EXPECT_EQ(f.frame.labels[0].text, "Moon Maker");
    EXPECT_EQ(f.frame.labels[0].position, glm::vec3(5, 2, 0));
    EXPECT_FLOAT_EQ(f.frame.labels[0].size, 54.0f);
    EXPECT_EQ(f.frame.labels[0].box, glm::vec2(0.0f));
    // A best-fit label brings its rect as the box to shrink into; on a tall screen labels are
    // sized against its width, like the interface.
    name.bestFit = true;
    name.minFontSize = 20;
    label.AddComponent<eng::ui::RectTransform>().sizeDelta = {300, 40};
    f.input.SetScreenSize(760, 1280);
    f.Frames(1);
    f.Extract();
    ASSERT_EQ(f.frame.labels.size(), 1u);
    EXPECT_FLOAT_EQ(f.frame.labels[0].size, 27.0f);
    EXPECT_EQ(f.frame.labels[0].box, glm::vec2(150, 20));
    EXPECT_FLOAT_EQ(f.frame.labels[0].minSize, 10.0f);
    f.input.SetScreenSize(1920, 1080);

    // Put somewhere else (a respawn): the mark breaks there instead of crossing the arena, and
    // each piece keeps its share of the colour ramp.
    car.GetTransform().SetPosition({30, 0, 0});
    f.Frames(1);
    car.GetTransform().SetPosition({30.5f, 0, 0});
    f.Frames(1);
    f.Extract();
    ASSERT_EQ(f.frame.ribbons.size(), 2u);
    const eng::Ribbon& before = f.frame.ribbons[0];
    const eng::Ribbon& after = f.frame.ribbons[1];
    EXPECT_EQ(f.frame.PointsOf(before).back(), glm::vec3(5, 0, 0));
    EXPECT_EQ(f.frame.PointsOf(after).front(), glm::vec3(30, 0, 0));
    EXPECT_EQ(after.headColor, glm::vec4(0, 0, 0, 0.8f));
    EXPECT_GT(after.tailColor.a, before.headColor.a - 1e-6f);
    EXPECT_EQ(before.tailColor, glm::vec4(0, 0, 0, 0));

    trail.Clear();
    fx.Stop();
    f.Extract();
    EXPECT_TRUE(f.frame.sprites.empty());
    ASSERT_LE(f.frame.ribbons.size(), 1u);
    if (!f.frame.ribbons.empty()) {
        EXPECT_LT(f.frame.PointsOf(f.frame.ribbons[0]).size(), 3u);
    }
}

TEST(SceneExtractorTest, MovingBodiesAreDrawnBetweenStepsWithAShadowOnTheGround) {
    ExtractFixture f;
    auto& ground = f.scene().CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<eng::BoxCollider>().size = {100, 1, 100};
    auto& car = f.scene().CreateObject("Car");
    car.GetTransform().SetPosition({0, 1, 0});
    f.Renderer(car, {1, 1, 0, 1});
    car.AddComponent<eng::BoxCollider>().size = {2, 1, 4};
    auto& body = car.AddComponent<eng::RigidBody>();
    body.SetUseGravity(false);
    f.Frames(1);
    body.SetVelocity({10, 0, 0});
    f.Frames(6, 0.02f);

    auto* physics = f.engine.FindSystem<eng::PhysicsSystem>();
    ASSERT_NE(physics, nullptr);
    f.Extract(0.0f);
    const float x0 = f.frame.items[0].model[3].x;
    f.Extract(1.0f);
    const float x1 = f.frame.items[0].model[3].x;
    EXPECT_NEAR(x1 - x0, 10.0f * eng::GameClock::STEP_LENGTH, 1e-3f);  // one step apart
    EXPECT_NEAR(x1, car.GetTransform().position().x, 1e-4f);
    f.Extract(0.5f);
    EXPECT_NEAR(f.frame.items[0].model[3].x, (x0 + x1) * 0.5f, 1e-3f);

    ASSERT_EQ(f.frame.shadows.size(), 1u);  // the body, not the static ground
    const eng::BlobShadow& s = f.frame.shadows[0];
    EXPECT_NEAR(s.position.y, 0.0f, 1e-3f);
    EXPECT_NEAR(s.position.x, f.frame.items[0].model[3].x, 1e-3f);
    EXPECT_GT(s.radius, 2.0f);  // wider than half the car's length
    EXPECT_GT(s.strength, 0.0f);

    // Far above the ground: no shadow.
    body.SetPosition({0, 50, 0});
    f.Frames(1, 0.02f);
    f.Extract();
    EXPECT_TRUE(f.frame.shadows.empty());
}

}  // namespace
