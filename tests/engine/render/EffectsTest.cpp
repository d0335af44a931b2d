/*
 * Checks how trails and particle bursts develop over time, on game objects instantiated from JSON
 * templates. The fixture's constructor writes the templates first, so they exist before a test
 * instantiates them. Each test then steps the engine by fixed frame lengths, which lets ages and
 * distances be worked out by hand. Adding or dropping a frame therefore shifts the expected
 * values.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/TrailRenderer.h"
#include "tests/support/AssetFixture.h"

namespace {

constexpr float DT = 0.1f;

struct EffectsTest : test::AssetFixture, ::testing::Test {
    EffectsTest() {
        Write("templates/Skid.json", R"({"name": "Skid", "components": [{"type": "TrailRenderer", "time": 0.5,
            "minVertexDistance": 0.5}]})");
        // With no lifetime spread the particles age together, so one expected fade fits all
        // twelve. Both colours have full red, so the red channel stays 1 wherever a particle is
        // between them.
        Write("templates/Sparks.json",
              R"({"name": "Sparks", "components": [{"type": "ParticleEffect", "count": 12,
            "lifetime": 0.5, "lifetimeSpread": 0, "speed": 2, "shape": "cone", "angle": 10, "colors": ["#ffcc00", "#ff6600"],
            "startSize": 0.1, "endSize": 0}]})");
    }
};

TEST_F(EffectsTest, TrailRecordsItsPathWhileActiveAndClearsAtOnce) {
    eng::GameObject* skid = eng::Instantiate("@templates/Skid", {0, 0, 0}, eng::Quat(1, 0, 0, 0));
    auto& trail = *skid->GetComponent<eng::TrailRenderer>();
    for (int i = 1; i <= 3; ++i) {
        skid->GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        Frames(1, DT);
    }
    skid->GetTransform().SetPosition({3.2f, 0, 0});  // closer than minVertexDistance: no new point
    Frames(1, DT);
    // The points are x = 0, 1, 2 and 3. Only 0.4 s have passed, less than the trail's 0.5 s, so
    // the first has not expired.
    ASSERT_EQ(trail.Points().size(), 4u);
    EXPECT_EQ(trail.Points().front().position, eng::Vec3(0, 0, 0));
    EXPECT_EQ(trail.Points().back().position, eng::Vec3(3, 0, 0));

    skid->SetActive(false);
    skid->GetTransform().SetPosition({9, 0, 0});
    Frames(1, 0.01f);
    EXPECT_EQ(trail.Points().back().position, eng::Vec3(3, 0, 0));  // inactive: nothing recorded
    trail.Clear();
    EXPECT_TRUE(trail.Points().empty());

    skid->SetActive(true);
    Frames(10, DT);  // points older than `time` go; a still node keeps one where it stands
    ASSERT_EQ(trail.Points().size(), 1u);
    EXPECT_EQ(trail.Points()[0].position, eng::Vec3(9, 0, 0));
    skid->GetTransform().SetPosition({10, 0, 0});
    Frames(1, DT);
    EXPECT_EQ(trail.Points().size(), 2u);
}

TEST_F(EffectsTest, ParticleEffectPlaysWhenCreatedAndThenStandsFinished) {
    eng::GameObject* fx = eng::Instantiate("@templates/Sparks", {0, 1, 0}, eng::Quat(1, 0, 0, 0));
    auto& sparks = *fx->GetComponent<eng::ParticleEffect>();
    EXPECT_TRUE(sparks.IsPlaying());
    EXPECT_EQ(sparks.AliveCount(), 12);
    Frames(2, DT);
    for (int i = 0; i < sparks.count; ++i) {
        auto p = sparks.Sample(i);
        ASSERT_TRUE(p.alive);
        EXPECT_GT(p.position.y, 1.0f);  // a cone around up
        // After 0.2 s at speed 2 a particle is 0.4 from the emitter, whatever its direction within
        // the cone.
        EXPECT_NEAR(glm::distance(p.position, eng::Vec3(0, 1, 0)), 2 * 0.2f, 1e-3);
        EXPECT_TRUE(p.color.r == 1.0f);
        // An age of 0.2 s is 0.4 of the 0.5 s lifetime, and alpha has dropped from 1 by that
        // share.
        EXPECT_NEAR(p.color.a, 1 - 0.4f, 1e-4);
    }
    // Brings the age to 0.6 s, past the lifetime.
    Frames(4, DT);
    EXPECT_TRUE(sparks.IsFinished());
    EXPECT_EQ(sparks.AliveCount(), 0);
    EXPECT_NE(eng::Engine::Current().GetScene().Find("Sparks"), nullptr);  // the object stays

    // Two copies differ, and a copy replayed repeats itself.
    eng::GameObject* other = eng::Instantiate("@templates/Sparks", {0, 1, 0}, eng::Quat(1, 0, 0, 0));
    auto& second = *other->GetComponent<eng::ParticleEffect>();
    sparks.Play();
    auto first = sparks.Sample(0).velocity;
    EXPECT_NE(first, second.Sample(0).velocity);
    sparks.Play();
    EXPECT_EQ(first, sparks.Sample(0).velocity);
}

}  // namespace
