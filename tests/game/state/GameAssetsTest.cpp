// The shipped content: every asset of the game loads, and the scene "Game" can be built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "tests/support/GameFixture.h"

namespace {

TEST(GameAssets, EveryShippedAssetLoads) {
    test::GameFixture f;
    eng::AssetLibrary library;
    std::vector<std::string> errors = library.LoadAll();
    std::string all;
    for (auto& e : errors) all += e + "\n";
    EXPECT_TRUE(errors.empty()) << all;
}

TEST(GameAssets, EachRoundHasItsOwnScenery) {
    test::GameFixture f;
    eng::AssetLibrary library;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        eng::GameObject* env = eng::Instantiate("@templates/environments/Environment" + std::to_string(round),
                                                eng::Vec3{0, 0, 0}, eng::Quat{1, 0, 0, 0}, nullptr, &error);
        ASSERT_NE(env, nullptr) << error;
        EXPECT_GT(env->GetTransform().Children().size(), 50u);
    }
}

}  // namespace
