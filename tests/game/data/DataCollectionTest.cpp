/*
 * Pins the constant tables of DataCollection and a few values of GameConstants to literals written
 * out here, so an accidental edit to a table fails a test instead of quietly changing the game.
 * Long tables are checked by length, by sampled rows and by properties that hold across the table,
 * such as distinct names or full alpha. The tests share no state and can run in any order. Floats
 * are compared exactly, so a literal here and its table entry must round to the same float.
 */
#include "game/data/DataCollection.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "game/data/GameConstants.h"

namespace {

using kurvo::ColorRgba;
using kurvo::DataCollection;
using kurvo::GameConstants;

TEST(DataCollection, ARoundOutsideTheTablesReadsAsTheFirstRound) {
    // The tables have three entries, so rounds 0 to 2 read their own row. Rounds 3 and -1 are the
    // nearest indexes outside and the INT32 limits the farthest, and these four must give round
    // 0's values, 10 and 0.5.
    const struct {
        int round;
        int cars;
        float proportion;
    } cases[] = {{0, 10, 0.5f},  {1, 12, 0.6f},         {2, 14, 0.7f},        {3, 10, 0.5f},
                 {-1, 10, 0.5f}, {INT32_MIN, 10, 0.5f}, {INT32_MAX, 10, 0.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(DataCollection::ForRound(DataCollection::ROUNDS_PER_CARS, c.round), c.cars) << c.round;
        EXPECT_EQ(DataCollection::ForRound(DataCollection::ROUNDS_TARGET_CARS_PROPORTION, c.round),
                  c.proportion)
            << c.round;
    }
}

TEST(DataCollection, TablesHaveTheirLengths) {
    EXPECT_EQ(DataCollection::ROUNDS_PER_CARS.size(), 3u);
    EXPECT_EQ(DataCollection::ROUNDS_TARGET_CARS_PROPORTION.size(), 3u);
    // One car index is used to read across these six tables, as the row test below does, so they
    // must keep a common length.
    for (std::size_t length :
         {DataCollection::PLAYER_CARS_COST.size(), DataCollection::PLAYER_CARS_SPEED.size(),
          DataCollection::PLAYER_CARS_DRIFT.size(), DataCollection::PLAYER_CARS_WEIGHT.size(),
          DataCollection::CARS_Y_POSITION.size(), DataCollection::CARS_DEFAULT_COLOR.size()}) {
        EXPECT_EQ(length, 16u);
    }
    EXPECT_EQ(DataCollection::CAR_COLOR_OPTIONS.size(), 61u);
    EXPECT_EQ(DataCollection::RANDOM_PLAYER_NAMES.size(), 240u);
    EXPECT_EQ(DataCollection::WINNER_MESSAGES.size(), 10u);
}

// Whole rows, so that a value slipped into the neighbouring column or row shows.
TEST(DataCollection, CarRowsHoldTheirValues) {
    struct Row {
        int car;
        int cost;
        float speed, drift, weight, y;
        ColorRgba color;
    };
    const Row rows[] = {
        {0, 0, 12, 4, 1.0f, 0.75f, {1, 0, 0}},           {4, 600, 13, 6, 0.9f, 0.7f, {0.69f, 0.05f, 0.13f}},
        {9, 1000, 10, 3, 1.5f, 1.3f, {0.72f, 0.65f, 0}}, {12, 1000, 16, 7, 1.0f, 0.5f, {0, 0.38f, 0.89f}},
        {14, 2500, 15, 5, 2.0f, 1.0f, {0, 0.4f, 1}},     {15, 2000, 18, 7, 1.2f, 0.65f, {0.15f, 0.2f, 0.84f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.car);
        EXPECT_EQ(DataCollection::PLAYER_CARS_COST[r.car], r.cost);
        EXPECT_EQ(DataCollection::PLAYER_CARS_SPEED[r.car], r.speed);
        EXPECT_EQ(DataCollection::PLAYER_CARS_DRIFT[r.car], r.drift);
        EXPECT_EQ(DataCollection::PLAYER_CARS_WEIGHT[r.car], r.weight);
        EXPECT_EQ(DataCollection::CARS_Y_POSITION[r.car], r.y);
        EXPECT_EQ(DataCollection::CARS_DEFAULT_COLOR[r.car], r.color);
    }
    // The rows above sample six of the sixteen cars. The sum brings in the other ten prices
    // without listing them.
    int total = 0;
    for (int cost : DataCollection::PLAYER_CARS_COST) total += cost;
    EXPECT_EQ(total, 14000);
}

TEST(DataCollection, ColourOptionsKeepTheirRepeatedRowsAndFullAlpha) {
    const auto& options = DataCollection::CAR_COLOR_OPTIONS;
    struct Repeat {
        int a, b;
        ColorRgba color;
    };
    // Red sits at 0, 9 and 53, so it needs two pairs that start at 0. With the pairs 4 and 28, and
    // 41 and 58, four entries in the table repeat an earlier one.
    const Repeat repeats[] = {
        {0, 9, {1, 0, 0}}, {0, 53, {1, 0, 0}}, {4, 28, {0, 0, 0}}, {41, 58, {0, 0.749f, 1}}};
    for (const Repeat& r : repeats) {
        EXPECT_EQ(options[r.a], r.color) << r.a;
        EXPECT_EQ(options[r.b], r.color) << r.b;
    }
    EXPECT_EQ(options[16], (ColorRgba{0.235f, 0.701f, 0.443f}));
    EXPECT_EQ(options[60], (ColorRgba{1, 0.8f, 0}));
    // A tuple supplies the ordering that std::set needs. Alpha is left out of it because the loop
    // checks separately that it is 1.
    std::set<std::tuple<float, float, float>> distinct;
    for (const ColorRgba& c : options) {
        EXPECT_EQ(c.a, 1.0f);
        distinct.insert({c.r, c.g, c.b});
    }
    // 61 options less 4 repeats leaves 57. A new accidental repeat lowers the count, and a repeat
    // edited into a unique colour raises it.
    EXPECT_EQ(distinct.size(), 61u - 4u);  // exactly the four repeats above
    for (const ColorRgba& c : DataCollection::CARS_DEFAULT_COLOR) EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(GameConstants::COLLISION_FLASH_COLOR, (ColorRgba{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(GameConstants::SHIELD_COLLISION_FLASH_COLOR, (ColorRgba{1, 1, 0.4f, 1}));
}

// Counts spaces and adds one, so "a b" gives 2. The result is a true word count only when the name
// is not empty and has single spaces between words, which the test below checks before it calls
// this.
int WordCount(std::string_view name) {
    int words = 1;
    for (char c : name) words += c == ' ';
    return words;
}

// Position carries meaning in this list: entries 0 to 99 are single capitalised words, while
// entries from 100 on may start in lower case and have up to three words.
TEST(DataCollection, PlayerNamesAreDistinctFirstNamesThenScreenNames) {
    const auto& names = DataCollection::RANDOM_PLAYER_NAMES;
    std::set<std::string_view> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    bool someScreenNameHasSpaces = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        SCOPED_TRACE(std::to_string(i) + " " + std::string(name));
        // This must stop the test, because front() and back() on an empty view are undefined.
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name.front())) || i >= 100);
        EXPECT_NE(name.front(), ' ');
        EXPECT_NE(name.back(), ' ');
        EXPECT_EQ(name.find("  "), std::string_view::npos);
        for (char c : name) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)) || c == ' ');
        if (i < 100) {
            EXPECT_EQ(WordCount(name), 1);
        } else {
            EXPECT_LE(WordCount(name), 3);
            // A screen name of one word is allowed, so the flag is gathered over the loop and only
            // one name with a space is required.
            someScreenNameHasSpaces |= WordCount(name) > 1;
        }
    }
    EXPECT_TRUE(someScreenNameHasSpaces);
}

TEST(DataCollection, WinnerMessagesKeepTheirExactEndings) {
    const auto& messages = DataCollection::WINNER_MESSAGES;
    EXPECT_EQ(messages[0], "A mighty Legend has awakened!");
    EXPECT_EQ(messages[3], "Yassss Omds you won?! Woop woopp, Skkra skrra pop poppp");
    EXPECT_EQ(messages[6], "Gotta win em all\xE2\x80\x99");
    // The trailing space belongs to the expected text, so trimming the message would fail here.
    EXPECT_EQ(messages[8], "Extremely talented, watch that space! ");
    EXPECT_EQ(messages[9], "The new leader is born");
    for (std::string_view m : messages) EXPECT_FALSE(m.empty());
}

TEST(GameConstants, TimingsAndKeysAreExact) {
    EXPECT_EQ(GameConstants::SHIELD_SPAWN_LOWER_TIME, 20.0f);
    EXPECT_EQ(GameConstants::SHIELD_SPAWN_HIGHER_TIME, 40.0f);
    EXPECT_EQ(GameConstants::HOLE_CREATION_LOWER_TIME, 30.0f);
    EXPECT_EQ(GameConstants::HOLE_CREATION_HIGHER_TIME, 50.0f);
    EXPECT_EQ(GameConstants::INSTRUCTION_WAIT_TIME, 0.3f);
    EXPECT_EQ(GameConstants::PLAYERPREF_ENABLE_MUSIC, "EnableMusics");
    // -1 lies outside the colour option indexes 0 to 60, so it cannot be mistaken for a chosen
    // colour.
    EXPECT_EQ(GameConstants::NO_COLOR, -1);
    EXPECT_EQ(DataCollection::ROUNDS_PER_CARS, (DataCollection::ByRound<int>{10, 12, 14}));
}

}  // namespace
