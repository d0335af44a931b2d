#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"

namespace {

TEST(FontTest, Utf8DecodingReplacesEachBadByte) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"ascii", "Go!", U"Go!"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", U"\u00E9\u20AC"},
        {"four bytes", "\xF0\x9F\x9A\x97", U"\U0001F697"},
        {"lone continuation", "a\x80z", U"a\uFFFDz"},
        {"truncated at end", "a\xE2\x82", U"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        std::u32string got;
        size_t pos = 0;
        for (int guard = 0; pos < c.bytes.size() && guard < 64; ++guard)
            got += eng::NextCodepoint(c.bytes, pos);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

class SystemFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto set = eng::FontSet::LoadDefault(error);
        if (!set) GTEST_SKIP() << error;
        fonts = std::move(*set);
    }
    eng::FontSet fonts;
};

TEST_F(SystemFontTest, MeasureGrowsWithTextAndLines) {
    const eng::Font& f = *fonts.regular;
    const glm::vec2 one = f.Measure("Kurvo", 32);
    const glm::vec2 two = f.Measure("Kurvo\nKurvo Kurvo", 32);
    EXPECT_GT(one.x, 32.0f);
    EXPECT_NEAR(one.y, f.LineHeight(32), 1e-3f);
    EXPECT_NEAR(two.y, 2 * f.LineHeight(32), 1e-3f);
    EXPECT_GT(two.x, one.x * 2);
    EXPECT_NEAR(f.Measure("Kurvo", 64).x, one.x * 2, one.x * 0.05f);
    EXPECT_GT(fonts.bold->Measure("Kurvo", 32).x, one.x);  // bold is wider
    EXPECT_EQ(f.Measure("", 32).x, 0.0f);
}

TEST_F(SystemFontTest, AtlasKeepsGlyphsApartAndGrowsWhenFull) {
    eng::GlyphAtlas atlas;
    const eng::AtlasGlyph a = atlas.Get(*fonts.regular, U'A');
    const eng::AtlasGlyph b = atlas.Get(*fonts.bold, U'A');
    EXPECT_GT(a.size.x, 0.0f);
    EXPECT_NE(a.texMin, b.texMin);  // one entry per face
    EXPECT_EQ(atlas.Get(*fonts.regular, U' ').size, glm::vec2(0.0f));
    const uint64_t version = atlas.Version();
    atlas.Get(*fonts.regular, U'A');
    EXPECT_EQ(atlas.Version(), version);  // a glyph is made once
    const int startHeight = atlas.Height();
    for (char32_t cp = 0x21; cp < 0x21 + 600 && atlas.Height() == startHeight; ++cp)
        atlas.Get(*fonts.regular, cp);
    EXPECT_GT(atlas.Height(), startHeight);
    // Glyphs placed before the growth keep their place and their pixels.
    EXPECT_EQ(atlas.Get(*fonts.regular, U'A').texMin, a.texMin);
    EXPECT_LE(atlas.Get(*fonts.regular, U'A').texMax.y, static_cast<float>(atlas.Height()));
}

}  // namespace
