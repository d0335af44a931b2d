/*
 * Checks the path from UTF-8 bytes to glyphs on screen: decoding, measuring, laying out with
 * fallback faces, packing glyphs into an atlas, fitting text into a box and loading font files.
 * Most tests share a fixture that loads the default fonts and skips when there are none, and they
 * compare sizes with the font's own measurements instead of fixed pixel values. The last test
 * works on files: it puts damaged copies of a real font into a temporary player's folder, which is
 * searched first, and expects the loader to move on to another copy.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/TextFit.h"

namespace {

// A sequence that does not decode gives one U+FFFD for each of its bytes, not one for the whole:
// the cut-off "\xE2\x82" gives two and the three bytes of a surrogate give three.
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
        // NextCodepoint moves this on past the bytes it has read.
        size_t pos = 0;
        // The longest case has 5 bytes, so 64 steps are ample; the limit ends the loop if a bad
        // byte should leave the position where it was.
        for (int guard = 0; pos < c.bytes.size() && guard < 64; ++guard)
            got += eng::NextCodepoint(c.bytes, pos);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

class SystemFontTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests can use the faces without
    // checking for null.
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
    // The second line is the word twice with a space between, so the widest line is more than two
    // words wide.
    EXPECT_GT(two.x, one.x * 2);
    // Double the size should give double the width; the 5 % leaves room for advances that do not
    // scale exactly.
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
    // A space has no ink, so its entry is empty.
    EXPECT_EQ(atlas.Get(*fonts.regular, U' ').size, glm::vec2(0.0f));
    const uint64_t version = atlas.Version();
    atlas.Get(*fonts.regular, U'A');
    EXPECT_EQ(atlas.Version(), version);  // a glyph is made once
    const int startHeight = atlas.Height();
    // Asks for up to 600 characters, U+0021 to U+0278, and stops as soon as the atlas has grown,
    // so the checks below look at it just after a growth.
    for (char32_t cp = 0x21; cp < 0x21 + 600 && atlas.Height() == startHeight; ++cp)
        atlas.Get(*fonts.regular, cp);
    EXPECT_GT(atlas.Height(), startHeight);
    // Glyphs placed before the growth keep their place and their pixels.
    EXPECT_EQ(atlas.Get(*fonts.regular, U'A').texMin, a.texMin);
    // Texture positions are in pixels, not fractions of the height; that is why growing does not
    // change them.
    EXPECT_LE(atlas.Get(*fonts.regular, U'A').texMax.y, static_cast<float>(atlas.Height()));
}

}  // namespace

namespace {

// Lays the text out at size 32 into a new list, so the indices the tests use count the glyphs of
// this text alone.
std::vector<eng::PlacedGlyph> LaidOut(const eng::Font& font, std::string_view text) {
    std::vector<eng::PlacedGlyph> glyphs;
    font.Layout(text, 32, glyphs);
    return glyphs;
}

// A name in any script draws: characters DejaVu lacks come from a fallback face loaded when first
// needed, and one that no face has becomes the replacement character instead of an empty box.
TEST_F(SystemFontTest, MissingCharactersFallBackOrShowTheReplacementGlyph) {
    const auto cjk = LaidOut(*fonts.regular, "A\xE9\xBE\x8D");  // "A" and U+9F8D
    ASSERT_EQ(cjk.size(), 2u);
    EXPECT_EQ(cjk[0].font, fonts.regular.get());
    // Stops the test if nothing was loaded, since the next line takes the first face of the list.
    ASSERT_EQ(fonts.fallbacks->Loaded().size(), 1u) << "only the face the name needs is loaded";
    const eng::Font* fallback = fonts.fallbacks->Loaded().front().get();
    EXPECT_EQ(cjk[1].font, fallback);
    EXPECT_EQ(cjk[1].codepoint, U'\u9F8D');
    EXPECT_GT(cjk[1].pen.x, cjk[0].pen.x);
    // The bold face gets the very same fallback object, so a fallback is loaded once for both
    // faces.
    EXPECT_EQ(LaidOut(*fonts.bold, "\xE9\xBE\x8D")[0].font, fallback);
    // The pen moves on by the fallback glyph's own width: the next letter does not sit on it.
    EXPECT_GT(LaidOut(*fonts.regular,
                      "\xE9\xBE\x8D"
                      "A")[1]
                  .pen.x,
              20.0f);
    // U+10FFFD (private use) is in no face.
    const auto none = LaidOut(*fonts.bold, "\xF4\x8F\xBF\xBD");
    ASSERT_EQ(none.size(), 1u);
    // The placed glyph carries the replacement's code point, not the one in the text, and comes
    // from the face that was asked, not from a fallback.
    EXPECT_EQ(none[0].codepoint, U'\uFFFD');
    EXPECT_EQ(none[0].font, fonts.bold.get());
    eng::GlyphAtlas atlas;
    EXPECT_GT(atlas.Get(*none[0].font, none[0].codepoint).size.x, 0.0f) << "the replacement glyph has ink";
    EXPECT_GT(atlas.Get(*cjk[1].font, cjk[1].codepoint).size.x, 0.0f);
}

// A fallback face that cannot be had is said once, in one line naming what provides it, and its
// characters draw U+FFFD however often they are laid out.
TEST_F(SystemFontTest, AFallbackFaceThatCannotBeHadIsSaidOnceAndDrawsTheReplacement) {
    // A list with one face whose file does not exist, covering U+10000 to U+1007F, the range the
    // characters below are taken from.
    eng::FallbackFaces missing({{"NoSuchFace.ttf", "Linear B", "fonts-no-such-face", {{0x10000, 0x1007F}}}},
                               *fonts.regular);
    // Handed over by address, so the list has to live through all the layouts below.
    fonts.regular->SetFallbacks({}, &missing);
    // Started before the first layout, because the file is looked for only when a character needs
    // it.
    testing::internal::CaptureStderr();
    const auto first = LaidOut(*fonts.regular, "\xF0\x90\x80\x80");  // U+10000
    // U+10001 and then U+10000 again: a new character of the same face and a repeated one must
    // both stay silent.
    const auto again = LaidOut(*fonts.regular, "\xF0\x90\x80\x81\xF0\x90\x80\x80");
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].codepoint, U'\uFFFD');
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].codepoint, U'\uFFFD');
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("install the fonts-no-such-face package"), std::string::npos) << said;
    EXPECT_TRUE(missing.Loaded().empty());
}

TEST_F(SystemFontTest, FitTextShrinksAndBreaksOntoTwoLines) {
    const eng::Font& f = *fonts.bold;
    // The boxes are built from the face's own measurements, so the expected sizes follow from
    // ratios: half of the full width turns size 40 into about 20, and 0.8 of it into about 32.
    const float lineHeight = f.LineHeight(40);
    const float oneLine = f.Measure("Bring on them trophies", 40).x;
    const std::string text = "Bring on them trophies";
    struct Case {
        const char* name;
        glm::vec2 box;
        float minSize;
        int maxLines;
        bool broken;            // drawn as "Bring on" over "them trophies"
        float lowest, highest;  // the size it is drawn at
    } cases[] = {
        {"fits: unchanged", {oneLine + 10, lineHeight + 2}, 10, 2, false, 40, 40},
        {"too wide: shrinks", {oneLine / 2, lineHeight + 2}, 10, 1, false, 19, 20},
        {"too narrow: never below the minimum", {oneLine / 4, lineHeight + 2}, 16, 1, false, 16, 16},
        {"two lines: breaks at the balanced space",
         {oneLine * 0.6f, lineHeight * 2 + 2},
         10,
         2,
         true,
         37,
         40},
        {"one line keeps most of its size: not broken",
         {oneLine * 0.8f, lineHeight * 2 + 2},
         10,
         2,
         false,
         31,
         32},
        {"two lines but too low: shrinks on one", {oneLine * 0.6f, lineHeight + 2}, 10, 2, false, 23, 24},
        {"too low for the size: shrinks", {oneLine * 2, lineHeight / 2}, 10, 1, false, 19, 20.5f},
    };
    // With room for two lines, breaking is chosen only where it helps: at 0.6 of the width one
    // line would shrink to about 24 while two lines keep at least 37, but at 0.8 one line keeps
    // about 32 and stays whole.
    for (const Case& c : cases) {
        const eng::FittedText fit = eng::FitText(f, text, c.box, 40, c.minSize, c.maxLines);
        EXPECT_EQ(fit.text, c.broken ? "Bring on\nthem trophies" : text) << c.name;
        EXPECT_GE(fit.size, c.lowest) << c.name;
        EXPECT_LE(fit.size, c.highest) << c.name;
        // At the minimum size the text may stick out of its box. In the narrow case the box is a
        // quarter of the width, which would need size 10, but 16 is the lowest allowed.
        if (fit.size > c.minSize) {
            EXPECT_LE(fit.extent.x, c.box.x) << c.name;
            EXPECT_LE(fit.extent.y, c.box.y) << c.name;
        }
    }
    // A word with no space to break at only shrinks; a trailing space is no place to break.
    EXPECT_EQ(eng::FitText(f, "Kurvooooooooo", {100, 200}, 40, 5, 2).text, "Kurvooooooooo");
    EXPECT_EQ(eng::FitText(f, "Kurvoooooo ", {100, 200}, 40, 5, 2).text, "Kurvoooooo ");
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty vector, which the caller's check on the size
// catches.
std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the highest byte first, the order font files use: 0x7FFFFF00 becomes 7F FF FF 00. The
// four bytes must already exist.
void PutU32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Offset of a table's directory record in a font file.
size_t RecordOf(const std::vector<unsigned char>& b, const char* tag) {
    // Bytes 4 and 5 hold the number of tables. The records start at byte 12 and take 16 bytes
    // each: tag, checksum, offset and length, 4 bytes apiece.
    const size_t count = (size_t{b[4]} << 8) | b[5];
    for (size_t i = 0; i < count; ++i)
        if (std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(12 + 16 * i)))
            return 12 + 16 * i;
    // This marks the test as failed but does not stop it, so an offset that can still be used has
    // to be returned.
    ADD_FAILURE() << "no " << tag << " table";
    return 12;
}

// A broken DejaVuSans.ttf in the player's own font folder, looked in before the system's: it is
// passed over with one line naming it, and the system's copy draws the interface.
TEST(FontFileTest, BrokenFontInThePlayersFolderFallsBackWithOneLine) {
    // Looked up before XDG_DATA_HOME is changed, so the temporary folder cannot be among the
    // results.
    const std::vector<std::string> system = eng::FindSystemFonts("DejaVuSans.ttf");
    if (system.empty()) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    // The player's folder comes first in the search, so the last entry is the one to take for the
    // system's copy.
    const std::vector<unsigned char> good = ReadAll(system.back());
    ASSERT_GT(good.size(), 1000u);
    // Each change is made to a new copy of the good file, so a case carries its own damage and
    // none from the others.
    const auto patched = [&](const std::function<void(std::vector<unsigned char>&)>& change) {
        std::vector<unsigned char> b = good;
        change(b);
        return b;
    };
    // Made by a fixed formula from a fixed start, so the bytes are the same in each run and a
    // failure can be repeated.
    std::vector<unsigned char> garbage(4096);
    uint32_t state = 12345;
    for (unsigned char& c : garbage)
        c = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    // In a table's record the offset is at +8 and the length at +12. The glyf cases spoil one of
    // these each, and the cmap case cuts the length to 8 bytes, while the rest of the file stays
    // as it was.
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"zero bytes", {}},
        {"truncated to half", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)}},
        {"garbage", garbage},
        {"garbage behind a TrueType tag",
         patched([&](auto& b) { std::copy(garbage.begin(), garbage.end(), b.begin() + 4); })},
        {"glyph table past the end",
         patched([](auto& b) { PutU32(b, RecordOf(b, "glyf") + 8, 0x7FFFFF00u); })},
        {"glyph table longer than the file",
         patched([](auto& b) { PutU32(b, RecordOf(b, "glyf") + 12, 0x00FFFFFFu); })},
        {"more glyphs than locations", patched([](auto& b) {
             // Puts the table's offset together from the four bytes at +8 of its record.
             const size_t maxp = (size_t{b[RecordOf(b, "maxp") + 8]} << 24) |
                                 (size_t{b[RecordOf(b, "maxp") + 9]} << 16) |
                                 (size_t{b[RecordOf(b, "maxp") + 10]} << 8) | b[RecordOf(b, "maxp") + 11];
             // The glyph count is at bytes 4 and 5 of this table; it becomes 65535, more than the
             // font's table of glyph locations has entries for.
             b[maxp + 4] = b[maxp + 5] = 0xFF;
         })},
        {"character map past its table", patched([](auto& b) { PutU32(b, RecordOf(b, "cmap") + 12, 8); })},
    };
    namespace fs = std::filesystem;
    // The process number keeps test runs going on at the same time out of each other's folders.
    const fs::path home = fs::temp_directory_path() / ("kurvo-fonttest-" + std::to_string(::getpid()));
    fs::create_directories(home / "fonts");
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied because the text getenv points to may change once the variable is set; afterwards the
    // pointer only tells whether there was a value.
    const std::string saved = before ? before : "";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string broken = (home / "fonts" / "DejaVuSans.ttf").string();
    for (const Case& c : cases) {
        {
            // Truncating removes the previous case's bytes, and the end of the inner block closes
            // the file, so all of it is written before the fonts are loaded.
            std::ofstream out(broken, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()),
                      static_cast<std::streamsize>(c.bytes.size()));
        }
        std::string error;
        testing::internal::CaptureStderr();
        const auto set = eng::FontSet::LoadDefault(error);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(set) << c.name << ": " << error;
        // The set must load and also come from another file, or the damaged one would have been
        // accepted.
        EXPECT_NE(set->regular->Path(), broken) << c.name;
        EXPECT_GT(set->regular->Measure("Kurvo", 32).x, 32.0f) << c.name;
        // Exactly one line: silence would hide the bad file from the player, and more would repeat
        // the message.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        EXPECT_NE(said.find(broken), std::string::npos) << c.name << ": " << said;
    }
    // A variable that was not set is removed again, as an empty value is not the same as none.
    if (before)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(home);
}

}  // namespace
