// The shipped content: every asset of the game loads, and the scene "Game" can be built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/core/Scene.h"
#include "game/data/DataStorage.h"
#include "tests/support/GameFixture.h"

namespace {

TEST(GameAssets, EveryShippedAssetLoads) {
    test::GameFixture f;
    eng::AssetLibrary library;
    // Loading carries on past a bad asset and returns a list of errors, which is joined into one
    // message so that a failing run names them together.
    std::vector<std::string> errors = library.LoadAll();
    std::string all;
    for (auto& e : errors) all += e + "\n";
    EXPECT_TRUE(errors.empty()) << all;
}

TEST(GameAssets, EachRoundHasItsOwnScenery) {
    test::GameFixture f;
    eng::AssetLibrary library;
    // The loop index is part of the template's name, so rounds 0 to 2 need Environment0 to
    // Environment2.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        eng::GameObject* env = eng::Instantiate("@templates/environments/Environment" + std::to_string(round),
                                                eng::Vec3{0, 0, 0}, eng::Quat{1, 0, 0, 0}, nullptr, &error);
        ASSERT_NE(env, nullptr) << error;
        // An environment that loads but is nearly empty would pass the null check, so more than 50
        // children are required as well.
        EXPECT_GT(env->GetTransform().Children().size(), 50u);
    }
}

TEST(GameAssets, TheSplashLoadsTheGameWhichBuildsTheRoundOfTheStoredProgress) {
    test::GameFixture f;
    // Status 0 marks the first launch as already done, so the start-up keeps the stored progress.
    kurvo::DataStorage::StoreGameFirstRunStatus(0);
    kurvo::DataStorage::StoreCurrentRoundIndex(2);
    eng::AssetLibrary library;
    eng::InstallSceneLoader(f.engine);
    f.engine.LoadScene("Splash");
    // After 30 frames the splash must still be up with no game scene behind it. After 75 frames in
    // all the game must have replaced it.
    f.Frames(30);
    EXPECT_NE(f.scene().Find("Canvas/Title"), nullptr);
    EXPECT_EQ(f.scene().Find("ScreenController"), nullptr);
    f.Frames(45);
    ASSERT_NE(f.scene().Find("ScreenController"), nullptr);
    // The stored index 2 is used unchanged in the environment's name. That Environment0 is absent
    // shows the stored round was built in place of the first one, not beside it.
    EXPECT_NE(f.scene().Find("Environment2"), nullptr);
    EXPECT_EQ(f.scene().Find("Environment0"), nullptr);
    EXPECT_TRUE(f.application.ScreenKeptAwake());
}

}  // namespace
