// A name typed in any script a phone keyboard offers draws with real glyphs wherever the game
// shows it: the main menu's name field, a car's name tag, the victory panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "tests/game/screens/UiRig.h"

namespace {

struct Name {
    const char* script;
    const char* text;
};

const Name NAMES[] = {
    {"Chinese", "\xE9\xBE\x99\xE8\xBD\xA6\xE6\x89\x8B"},                             // 龙车手
    {"Japanese", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89\xE3\x82\xAB\xE3\x83\xBC"},    // さくらカー
    {"Korean", "\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80"},                              // 김민준
    {"Arabic", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"},                                  // محمد
    {"Hebrew", "\xD7\x93\xD7\x95\xD7\x93"},                                          // דוד
    {"Devanagari", "\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\x9C\xE0\xA5\x87\xE0\xA4\xB6"},  // राजेश
    {"emoji", "\xF0\x9F\x9A\x97\xF0\x9F\x94\xA5"},                                   // 🚗🔥
    // A heart with its emoji-style selector, and a family joined by zero-width joiners.
    {"emoji sequences",
     "\xE2\x9D\xA4\xEF\xB8\x8F\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},
    {"Cyrillic and Greek", "\xD0\x90\xD0\xBD\xD1\x8F \xCE\x9D\xCE\xAF\xCE\xBA\xCE\xB7"},  // Аня Νίκη
};

// Every character of the text comes from a face that has it, and every one but a space has ink.
void ExpectRealGlyphs(const eng::FontSet& fonts, const eng::ui::Text& text, const std::string& where,
                      eng::GlyphAtlas& atlas) {
    const eng::Font& font = text.bold ? *fonts.bold : *fonts.regular;
    std::vector<eng::PlacedGlyph> glyphs;
    font.Layout(text.text(), 32, glyphs);
    ASSERT_FALSE(glyphs.empty()) << where;
    for (const eng::PlacedGlyph& g : glyphs) {
        EXPECT_NE(g.codepoint, U'\uFFFD')
            << where << ": U+" << std::hex << static_cast<uint32_t>(g.codepoint);
        ASSERT_NE(g.font, nullptr) << where;
        EXPECT_TRUE(g.font->HasGlyph(g.codepoint)) << where;
        if (g.codepoint != U' ') {
            EXPECT_GT(atlas.Get(*g.font, g.codepoint).size.x, 0.0f)
                << where << ": U+" << std::hex << static_cast<uint32_t>(g.codepoint) << " has no ink";
        }
    }
}

TEST(NameScripts, EveryScriptDrawsOnTheNameFieldTheNameTagAndTheVictoryPanel) {
    std::string error;
    const auto fonts = eng::FontSet::LoadDefault(error);
    ASSERT_TRUE(fonts) << error;
    test::UiRig rig;
    eng::Ref<eng::GameObject> field;
    eng::GameObject* menu = rig.Load("MainMenu", field);
    eng::GameObject* victory = rig.Load("Victory", field);
    eng::GameObject* rival =
        eng::Instantiate("@templates/cars/ai/Car00", eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    ASSERT_TRUE(menu && victory && rival);
    eng::Transform* nameField = menu->GetTransform().Find("Column/NameField");
    eng::Transform* panelName = victory->GetTransform().Find("Name");
    eng::Transform* tag = rival->GetTransform().Find("NameLabel");
    ASSERT_TRUE(nameField && panelName && tag);
    auto* input = nameField->Object().GetComponent<eng::ui::InputField>();
    auto* panelText = panelName->Object().GetComponent<eng::ui::Text>();
    auto* tagText = tag->Object().GetComponent<eng::ui::Text>();
    ASSERT_TRUE(input && input->textComponent.Get() && panelText && tagText);
    eng::GlyphAtlas atlas;
    for (const Name& name : NAMES) {
        input->SetText(name.text);
        panelText->SetText(name.text);
        tagText->SetText(name.text);
        ExpectRealGlyphs(*fonts, *input->textComponent.Get(), std::string(name.script) + " on the name field",
                         atlas);
        ExpectRealGlyphs(*fonts, *tagText, std::string(name.script) + " on the name tag", atlas);
        ExpectRealGlyphs(*fonts, *panelText, std::string(name.script) + " on the victory panel", atlas);
    }
}

}  // namespace
