/*
 * Tests the two animation components and the name hash that identifies animator states. Templates
 * written by the fixture are instantiated into nodes, frames of a chosen length are run, and the
 * node's transform, colour and count of end events are compared with the clip's timing. Clips work
 * relative to the node's own scale and position, so several cases check that they leave no trace
 * when repeated or cut short.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/assets/Template.h"
#include "engine/core/Hash.h"
#include "engine/core/Reflection.h"
#include "engine/render/Animator.h"
#include "engine/render/LegacyAnimation.h"
#include "tests/support/AssetFixture.h"

namespace {

// Counts its end events and has a colour field, as an image widget does.
class FadeTarget : public eng::Component {
    ENG_COMPONENT(FadeTarget)
public:
    eng::Color color = eng::Color::Black();
    int done = 0;
    std::vector<std::string> log;
    void OnDone() { ++done; }
};

// The templates refer to members by these names: "OnDone" is the endEvent of their clips. Renaming
// it here without changing the JSON would break that link.
ENG_REGISTER_COMPONENT(FadeTarget, [](eng::TypeBuilder<FadeTarget>& t) {
    t.Field("color", &FadeTarget::color).Op("OnDone", &FadeTarget::OnDone);
});

// At this step the 0.2 second Spawn clip takes four frames and the 0.3 second fade takes six.
constexpr float DT = 0.05f;

struct AnimationTest : test::AssetFixture, ::testing::Test {
    AnimationTest() {
        Write("templates/Car.json",
              R"({"name": "Car", "components": [{"type": "FadeTarget"}, {"type": "Animator",
            "defaultState": "Spawn", "states": [
              {"name": "Spawn", "clip": "scale", "duration": 0.2, "from": 0, "to": 1, "endEvent": "OnDone", "next": "Move"},
              {"name": "Move", "clip": "bob", "duration": 0.4, "amplitude": 0.5, "loop": true},
              {"name": "Skid", "clip": "scale", "duration": 0.1, "from": [1, 1, 1], "to": [1.2, 0.8, 1]}]}],
            "position": [0, 1, 0], "scale": [2, 2, 2]})");
        Write("templates/Flash.json",
              R"({"name": "Flash", "components": [{"type": "FadeTarget"}, {"type": "LegacyAnimation",
            "clip": "FlashFadeOutAnim", "clips": [{"name": "FlashFadeOutAnim", "clip": "fade", "duration": 0.3,
              "fromAlpha": 1, "toAlpha": 0, "endEvent": "OnDone"}]}]})");
    }
    // The position passed here replaces the template's [0, 1, 0], which is why the tests expect
    // the node to bob around a height of 0. The template's scale of 2 stays in force.
    eng::GameObject* Make(const char* path) {
        return eng::Instantiate(path, {0, 0, 0}, eng::Quat(1, 0, 0, 0), nullptr);
    }
};

TEST_F(AnimationTest, StatePlaysItsClipCallsTheEndEventOnceAndMovesOn) {
    eng::GameObject* car = Make("@templates/Car");
    ASSERT_NE(car, nullptr);
    auto& anim = *car->GetComponent<eng::Animator>();
    auto& target = *car->GetComponent<FadeTarget>();
    EXPECT_EQ(anim.CurrentState(), "Spawn");
    EXPECT_EQ(car->GetTransform().localScale(), eng::Vec3(0));  // the clip starts from its first value
    Frames(2, DT);
    EXPECT_NEAR(car->GetTransform().localScale().x, 1.0f, 1e-4);  // half way: the node's own 2 × 0.5
    Frames(2, DT);
    EXPECT_EQ(target.done, 1);
    EXPECT_EQ(anim.CurrentStateHash(), eng::NameHash("Move"));
    EXPECT_EQ(car->GetTransform().localScale(), eng::Vec3(2));
    // 20 frames are one second, or two and a half rounds of the 0.4 second loop, so a wrongly
    // repeated end event would show up.
    Frames(20, DT);
    EXPECT_EQ(target.done, 1);  // once, and the looping state has no event
    EXPECT_TRUE(anim.IsPlaying());
    EXPECT_NEAR(car->GetTransform().localPosition().y, 0.0f, 0.5f + 1e-4f);  // bobs around where it stood
    EXPECT_NE(car->GetTransform().localPosition().y, 0.0f);
}

TEST_F(AnimationTest, RequestingTheCurrentStateEveryFrameDoesNotRestartIt) {
    auto& anim = *Make("@templates/Car")->GetComponent<eng::Animator>();
    const int SKID = eng::NameHash("Skid");
    anim.Play(SKID);
    // Three frames of 0.02 are 0.06 of the clip's 0.1 seconds, hence 0.6. If each request
    // restarted the clip, only the last frame would count and the result would be 0.2.
    for (int i = 0; i < 3; ++i) {
        anim.Play(SKID);
        Frames(1, 0.02f);
    }
    EXPECT_NEAR(anim.NormalizedTime(), 0.6f, 1e-4);
    anim.Play("Skid", 0);  // an explicit time restarts
    EXPECT_FLOAT_EQ(anim.NormalizedTime(), 0);
    // An unknown name is ignored and the current state stays.
    anim.Play("NoSuchState");
    EXPECT_EQ(anim.CurrentState(), "Skid");
}

TEST_F(AnimationTest, ClipsDoNotFightTheNodesOwnMotionNorCompound) {
    eng::GameObject* car = Make("@templates/Car");
    auto& anim = *car->GetComponent<eng::Animator>();
    eng::Transform& t = car->GetTransform();
    anim.Play("Move");
    for (int i = 1; i <= 10; ++i) {
        // Moves the node one unit per frame while the bob runs. The clip may only add its own
        // offset: writing back a remembered position would undo these steps and x would not reach
        // 10.
        t.SetLocalPosition(t.localPosition() + eng::Vec3(1, 0, 0));  // driven by something else
        Frames(1, DT);
    }
    EXPECT_NEAR(t.localPosition().x, 10, 1e-4);
    anim.Play("Skid");  // the bob cut short gives its lift back
    EXPECT_NEAR(t.localPosition().y, 0, 1e-5);
    // Each round runs 0.15 seconds, past the end of the 0.1 second clip. The second must again
    // give 2 × 1.2 = 2.4. Starting from the scale left by the first would give 2.88.
    for (int round = 0; round < 2; ++round) {
        anim.Play("Skid", 0);
        Frames(3, DT);
    }
    EXPECT_NEAR(t.localScale().x, 2 * 1.2f, 1e-4);  // from the node's own scale, each time
    EXPECT_NEAR(t.localScale().y, 2 * 0.8f, 1e-4);
}

// A car made while the game stands still (the continue after a video) is steered in its first
// frame, before its spawn pop has grown it at all: it must still come out at its full size.
TEST_F(AnimationTest, AScaleClipCutShortEndsAtItsEndValue) {
    // With time stopped the spawn clip is still at scale 0 when it is cut short, and with time
    // running it is a quarter through. Both must end at the full size.
    for (const float timeScale : {0.0f, 1.0f}) {
        engine.clock.timeScale = timeScale;
        eng::GameObject* car = Make("@templates/Car");
        auto& anim = *car->GetComponent<eng::Animator>();
        Frames(1, DT);
        // Move does not touch the scale, so a wrong scale left by the switch would stay for good.
        anim.Play("Move");
        engine.clock.timeScale = 1;
        Frames(10, DT);
        EXPECT_EQ(car->GetTransform().localScale(), eng::Vec3(2)) << "time scale " << timeScale;
        EXPECT_EQ(car->GetComponent<FadeTarget>()->done, 0)
            << "cut short, the clip's end event is not called";
    }
}

TEST_F(AnimationTest, AnimationsStandStillAtTimeScaleZero) {
    eng::GameObject* car = Make("@templates/Car");
    engine.clock.timeScale = 0;
    // 0.5 seconds at normal speed, more than twice what Spawn needs to finish.
    Frames(10, DT);
    EXPECT_EQ(car->GetComponent<eng::Animator>()->CurrentState(), "Spawn");
    EXPECT_EQ(car->GetComponent<FadeTarget>()->done, 0);
}

TEST_F(AnimationTest, LegacyAnimationFadesTheImageAndEndsWithItsEvent) {
    eng::GameObject* flash = Make("@templates/Flash");
    auto& anim = *flash->GetComponent<eng::LegacyAnimation>();
    auto& image = *flash->GetComponent<FadeTarget>();
    // Unlike the animator's default state, a legacy clip does not start by itself.
    EXPECT_FALSE(anim.IsPlaying());
    ASSERT_TRUE(anim.Play("FlashFadeOutAnim"));
    EXPECT_FLOAT_EQ(image.color.a, 1);
    // 0.15 of 0.3 seconds, so the alpha is half way from 1 to 0.
    Frames(3, DT);
    EXPECT_NEAR(image.color.a, 0.5f, 1e-4);
    EXPECT_EQ(image.color.r, 0);  // only the alpha fades
    // Without a name, the clip named by the component's "clip" entry is played.
    anim.Play();                  // from the start again
    EXPECT_FLOAT_EQ(image.color.a, 1);
    // 0.35 seconds run past the end of the clip, and the alpha must stop at 0 instead of going
    // below it. The event count is 1 although the clip was started twice, as the first run never
    // reached its end.
    Frames(7, DT);
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_EQ(image.color.a, 0);
    EXPECT_EQ(image.done, 1);
    EXPECT_FALSE(anim.Play("Missing"));
}

TEST_F(AnimationTest, SwitchingTheNodeOffStopsTheClipWithoutItsEvent) {
    eng::GameObject* flash = Make("@templates/Flash");
    flash->GetComponent<eng::LegacyAnimation>()->Play();
    Frames(2, DT);
    flash->SetActive(false);
    // Long enough for the remaining 0.2 seconds to pass, so the missing event comes from switching
    // the node off and not from lack of time.
    Frames(10, DT);
    EXPECT_EQ(flash->GetComponent<FadeTarget>()->done, 0);
    EXPECT_FALSE(flash->GetComponent<eng::LegacyAnimation>()->IsPlaying());
}

TEST(NameHash, IsStableAndTellsTheGameStatesApart) {
    // The hash must be usable at compile time, and literals, string views and strings must agree,
    // since a state can be asked for by any of them.
    static_assert(eng::NameHash("Skid") == eng::NameHash(std::string_view("Skid")));
    EXPECT_EQ(eng::NameHash("Skid"), eng::NameHash(std::string("Skid")));
    // The published 32-bit FNV-1a values, so that stored hashes keep their meaning.
    EXPECT_EQ(static_cast<uint32_t>(eng::NameHash("")), 0x811c9dc5u);
    EXPECT_EQ(static_cast<uint32_t>(eng::NameHash("a")), 0xe40c292cu);
    EXPECT_EQ(static_cast<uint32_t>(eng::NameHash("foobar")), 0xbf9cf968u);
    EXPECT_NE(eng::NameHash("Skid"), eng::NameHash("Move"));
    EXPECT_NE(eng::NameHash("Spawn"), eng::NameHash("Move"));
    // The same value as 0x811c9dc5 above. It is too large for a positive int, so the result is
    // negative, and code that stores or compares hashes must accept that.
    EXPECT_EQ(eng::NameHash(""), static_cast<int>(2166136261u));
}

}  // namespace
