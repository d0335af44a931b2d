// Text from outside the program: nesting is bounded when it is read, and values quoted in messages
// are cut, however large or deep they are.
#include "engine/core/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string Nested(int depth, const std::string& inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

TEST(Json, NestingUpToTheLimitIsReadAndTheFirstDeeperBracketIsNamed) {
    const struct {
        std::string text;
        std::string error;  // empty: read
    } cases[] = {
        {Nested(eng::JSON_MAX_DEPTH, "1"), ""},
        {"{\"a\": " + Nested(eng::JSON_MAX_DEPTH - 1) + "}", ""},
        {Nested(eng::JSON_MAX_DEPTH + 1), "nested more than 256 deep at line 1, column 257"},
        {"{\"a\": " + Nested(eng::JSON_MAX_DEPTH) + "}", "nested more than 256 deep at line 1, column 262"},
        // Brackets inside a text do not count; the place is found past them and past line ends.
        {"{\"[[\\\"{\":\n  " + Nested(100'000) + "}", "nested more than 256 deep at line 2, column 258"},
        // A syntax error keeps the parser's own message and place.
        {"{\"a\": [1,, 2]}", "parse error at line 1, column 10"},
        // Past a double's range: refused, with the place the parser alone would not give.
        {"{\"a\":\n [1, 1e400]}", "number overflow parsing '1e400' at line 2, column 11"},
        {Nested(100'000).substr(0, 100'000), "nested more than 256 deep at line 1, column 257"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        nlohmann::json value = nlohmann::json::array({"left over"});
        std::string error;
        const bool read = eng::ParseJson(c.text, value, error);
        EXPECT_EQ(read, c.error.empty()) << error;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        if (!read) {
            EXPECT_TRUE(value.is_null()) << "nothing half-read is kept";
        }
    }
}

TEST(Json, ShownValuesAreCutAtTheLimitWithoutWalkingTheRest) {
    // Built by hand, as a document the reader would never give: 100,000 arrays deep.
    nlohmann::json deep = nlohmann::json::array();
    nlohmann::json* at = &deep;
    for (int i = 0; i < 100'000; ++i) at = &at->emplace_back(nlohmann::json::array());
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "é";
    const struct {
        nlohmann::json value;
        std::string shown;
    } cases[] = {
        {nlohmann::json::parse(R"({"b": [1, 2.5, null], "a": "x\"y"})"), R"({"a":"x\"y","b":[1,2.5,null]})"},
        {nlohmann::json::array({HUGE_VAL, -HUGE_VAL}), "[inf,-inf]"},
        {std::string(1'000'000, 'x'), "\"" + std::string(56, 'x') + "..."},
        // Never cut inside a character: the message stays valid UTF-8.
        {accents, "\"" + accents.substr(0, 56) + "..."},
        {"x" + accents, "\"x" + accents.substr(0, 54) + "..."},
    };
    for (const auto& c : cases) {
        const std::string shown = eng::ShownJson(c.value);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(shown.size(), 60u);
        EXPECT_NO_THROW((void)nlohmann::json(shown).dump()) << "not valid UTF-8";
    }
    // Copying the deep value would itself overflow the stack: it is only ever looked at.
    EXPECT_EQ(eng::ShownJson(deep), std::string(57, '[') + "...");
}

}  // namespace
