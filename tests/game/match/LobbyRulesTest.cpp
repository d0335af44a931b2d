/*
 * Pins the lobby's length in each of the three rounds and the number of rival models open at a
 * level.
 */
#include "game/match/LobbyRules.h"

#include <gtest/gtest.h>

#include "game/data/DataCollection.h"

namespace {

using namespace kurvo;

TEST(LobbyRules, LobbyEndsAfterOneWaitPerPlayerAndOneMore) {
    const float expected[] = {3.3f, 3.9f, 4.5f};
    for (int round = 0; round < 3; ++round)
        EXPECT_NEAR(LobbyDuration(DataCollection::ROUNDS_PER_CARS[round]), expected[round], 1e-5f) << round;
}

TEST(LobbyRules, LevelsUnlockOneRivalModelEach) {
    struct Case {
        int level, models;
    };
    // Level plus 3, held between 1 and 16: 13 gives 16, and so does the largest int, where adding
    // first would overflow.
    const Case cases[] = {{1, 4},          {2, 5},   {6, 9},    {12, 15},
                          {13, 16},        {20, 16}, {400, 16}, {-2147483647 - 1, 1},
                          {2147483647, 16}};
    for (const Case& c : cases) EXPECT_EQ(LevelCarModelCount(c.level), c.models) << c.level;
}

}  // namespace
