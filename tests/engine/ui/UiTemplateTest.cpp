/*
 * Builds a whole screen from a JSON file and uses it as a player would, then checks that a wrong
 * value in the file stops it from being built at all. The first test writes MENU out, instantiates
 * it, and reads back layout, settings, a press and a typed name. The second writes the same text
 * with one value changed, so both depend on the wording of MENU.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/WidgetPress.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/AssetFixture.h"

namespace {

struct ScreenFiles : test::AssetFixture {
    eng::ui::UiSystem ui;
    ScreenFiles() {
        engine.AddSystem(ui);
        input.SetScreenSize(2048, 1536);
        // The new screen size reaches the engine's input state with the next poll, so one frame
        // runs before any layout is read.
        Frames(1);
    }
    // The destructor body runs before ui is destroyed, and the engine in the base class goes
    // later, so the engine is not left holding a dead system.
    ~ScreenFiles() { engine.RemoveSystem(ui); }
};

// A value starting with # refers to an object by its path below the root, so without the leading
// Canvas. The fillAmount of 1.7 is out of range and is expected to load as 1.
const char* MENU = R"({
  "name": "Canvas",
  "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1}],
  "children": [{
    "name": "MainMenu",
    "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "OpCounter"}],
    "children": [
      {"name": "Play",
       "components": [
         {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
          "anchoredPosition": [0, 60], "sizeDelta": [480, 140]},
         {"type": "Image", "color": "#ffb020", "shape": "Rounded", "cornerRadius": 30},
         {"type": "Button", "target": "#MainMenu", "onClick": "OnClicked"}],
       "children": [{"name": "Label", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Text", "text": "Play", "fontSize": 64, "bold": true, "alignment": "UpperRight", "raycastTarget": false}]}]},
      {"name": "Countdown", "components": [{"type": "RectTransform"}, {"type": "Image", "fillMethod": "Radial360", "fillAmount": 1.7}]},
      {"name": "Name",
       "components": [
         {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [600, 100]},
         {"type": "Image"},
         {"type": "InputField", "characterLimit": 4, "textComponent": "#MainMenu/Name/Text", "target": "#MainMenu", "onEndEdit": "OnEnded"}],
       "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text", "raycastTarget": false}]}]}
    ]}]
})";

}  // namespace

TEST(UiTemplates, ScreenFromAFileLaysOutAndTakesPresses) {
    ScreenFiles f;
    f.Write("screens/Menu.json", MENU);
    std::string error;
    eng::GameObject* canvas =
        eng::Instantiate("@screens/Menu", {0, 0, 0}, eng::Quat(1, 0, 0, 0), nullptr, &error);
    ASSERT_NE(canvas, nullptr) << error;
    eng::GameObject* menu = f.scene().Find("Canvas/MainMenu");
    auto* counter = menu->GetComponent<test::OpCounter>();

    // Match 1 on 2048x1536: 1536/1080 pixels per unit; the button sits 60 units above the bottom.
    const float k = 1536.0f / 1080.0f;
    eng::ui::ScreenRect play =
        f.scene().Find("Canvas/MainMenu/Play")->GetComponent<eng::ui::RectTransform>()->GetScreenRect();
    // The anchor is at half of 2048, and half the 480 width is 240 units: 1024 - 240 * 1.4222 is
    // about 682.7.
    EXPECT_NEAR(play.min.x, 1024 - 240 * k, 0.01f);
    EXPECT_NEAR(play.min.y, 60 * k, 0.01f);
    EXPECT_NEAR(play.size.y, 140 * k, 0.01f);

    auto* label = f.scene().Find("Canvas/MainMenu/Play/Label")->GetComponent<eng::ui::Text>();
    EXPECT_EQ(label->text(), "Play");
    EXPECT_EQ(label->AlignH(), eng::ui::TextAlignH::Right);
    auto* countdown = f.scene().Find("Canvas/MainMenu/Countdown")->GetComponent<eng::ui::Image>();
    EXPECT_EQ(countdown->fillMethod, eng::ui::FillMethod::Radial360);
    EXPECT_FLOAT_EQ(countdown->fillAmount(), 1.0f);

    eng::ui::PressResult r = eng::ui::PressWidget(f.engine, f.input, "Canvas/MainMenu/Play");
    EXPECT_TRUE(r.reached) << r.message;
    EXPECT_EQ(counter->clicks, 1);

    ASSERT_TRUE(eng::ui::PressWidget(f.engine, f.input, "Canvas/MainMenu/Name").reached);
    // Text and end arrive in the same frame, and the text has to go in first. Of the five
    // characters the limit of 4 keeps Ωmeg.
    f.input.Type("Ωmega");
    f.input.EndTextEdit();
    f.Frames(1);
    auto* field = f.scene().Find("Canvas/MainMenu/Name")->GetComponent<eng::ui::InputField>();
    EXPECT_EQ(field->text(), "Ωmeg");
    EXPECT_EQ(f.scene().Find("Canvas/MainMenu/Name/Text")->GetComponent<eng::ui::Text>()->text(), "Ωmeg");
    EXPECT_EQ(counter->ends, 1);
}

TEST(UiTemplates, UnknownWidgetValueRefusesTheScreenWithItsPlace) {
    ScreenFiles f;
    std::string broken = MENU;
    // 12 is the length of the old value with its quotes. If MENU no longer held it, find would
    // return npos and replace would throw.
    broken.replace(broken.find("\"UpperRight\""), 12, "\"Sideways\"");
    f.Write("screens/Menu.json", broken);
    std::string error;
    EXPECT_EQ(eng::Instantiate("@screens/Menu", {0, 0, 0}, eng::Quat(1, 0, 0, 0), nullptr, &error), nullptr);
    EXPECT_NE(error.find("screens/Menu.json"), std::string::npos) << error;
    EXPECT_NE(error.find("alignment"), std::string::npos) << error;
    // A refused screen leaves nothing behind, not even its root.
    EXPECT_EQ(f.scene().Find("Canvas"), nullptr);
}
