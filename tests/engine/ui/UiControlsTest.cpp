/*
 * Drives toggles, sliders and text fields through scripted input and checks both their state and
 * how often they call the operation bound to them. Each test builds a Dialog whose root carries
 * the counter the widgets are bound to, so a call shows up as a raised count. Input given through
 * d.input takes effect when a frame runs, while Press and Tap run their own frames. A toggle or
 * field set from code is expected to change without calling anything.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/WidgetPress.h"
#include "tests/engine/ui/UiFixture.h"

using eng::Vec2;

namespace {

// A panel in the middle of the 1920x1080 canvas, where one canvas unit is one pixel. MakeToggle
// and MakeField hang a widget under root and bind it to root's counter; paths given to Press start
// at the canvas.
struct Dialog : test::UiFixture {
    eng::GameObject* root;
    test::OpCounter* counter;
    Dialog() {
        root = &Node("Dialog", nullptr, Vec2(0.5f), Vec2(0), Vec2(1200, 900));
        counter = &root->AddComponent<test::OpCounter>();
    }
    eng::ui::Toggle& MakeToggle() {
        auto& o = Node("Music", root, Vec2(0.5f), Vec2(0, 200), Vec2(160, 80));
        o.AddComponent<eng::ui::Image>();
        auto& toggle = o.AddComponent<eng::ui::Toggle>();
        auto& check = Node("Check", &o, Vec2(0.5f), Vec2(0), Vec2(60)).AddComponent<eng::ui::Image>();
        check.raycastTarget = false;
        toggle.graphic = &check;
        toggle.onMark = &Node("On", &o);
        toggle.offMark = &Node("Off", &o);
        toggle.target = root;
        // Operations are found by registered name; OpCounter's are registered in
        // UiRoutingTest.cpp. A name that does not match calls nothing, so a slip here shows only
        // as a count that stays at zero.
        toggle.onValueChanged = "OnChanged";
        return toggle;
    }
    eng::ui::InputField& MakeField(int limit) {
        auto& o = Node("Name", root, Vec2(0.5f), Vec2(0, -200), Vec2(600, 100));
        o.AddComponent<eng::ui::Image>();
        auto& field = o.AddComponent<eng::ui::InputField>();
        auto& shown = Node("Text", &o, Vec2(0.5f), Vec2(0), Vec2(560, 80)).AddComponent<eng::ui::Text>();
        auto& hint =
            Node("Placeholder", &o, Vec2(0.5f), Vec2(0), Vec2(560, 80)).AddComponent<eng::ui::Text>();
        hint.SetText("Enter name...");
        field.textComponent = &shown;
        field.placeholder = &hint;
        // The tests below pass 0 where they expect no limit: 22 typed characters of markup are
        // then kept in full.
        field.characterLimit = limit;
        field.target = root;
        field.onEndEdit = "OnEnded";
        return field;
    }
    void Press(const char* path) {
        eng::ui::PressResult r = eng::ui::PressWidget(engine, input, path);
        // ASSERT_TRUE returns from Press alone, so after a missed press the test carries on and
        // its later checks may fail too.
        ASSERT_TRUE(r.reached) << r.message;
    }
};

}  // namespace

TEST(UiControls, ToggleCallsItsOperationOnlyWhenThePlayerChangesIt) {
    Dialog d;
    eng::ui::Toggle& toggle = d.MakeToggle();
    eng::ui::Graphic& check = *toggle.graphic;
    ASSERT_TRUE(toggle.isOn());

    d.Press("Canvas/Dialog/Music");
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(check.enabled());  // the check mark follows the state, and so do the words
    EXPECT_FALSE(toggle.onMark->activeSelf());
    EXPECT_TRUE(toggle.offMark->activeSelf());
    EXPECT_EQ(d.counter->changes, 1);

    toggle.SetIsOn(true);  // from code, as a dialog does when it opens
    toggle.SetIsOn(false);
    toggle.SetIsOn(true);
    EXPECT_TRUE(check.enabled());
    EXPECT_TRUE(toggle.onMark->activeSelf());
    EXPECT_FALSE(toggle.offMark->activeSelf());
    EXPECT_EQ(d.counter->changes, 1);

    d.Press("Canvas/Dialog/Music");
    d.Press("Canvas/Dialog/Music");
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(d.counter->changes, 3);

    d.Tap(*eng::ui::WidgetCentre(d.scene(), "Canvas/Dialog/Music"), Vec2(5, 5));  // slid off before release
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(d.counter->changes, 3);
}

TEST(UiControls, SliderClampsAndIsDraggedOnlyWhenMadeInteractable) {
    Dialog d;
    auto& o = d.Node("Round", d.root, Vec2(0.5f), Vec2(0), Vec2(400, 40));
    o.AddComponent<eng::ui::Image>();
    auto& slider = o.AddComponent<eng::ui::Slider>();
    auto& fill = d.Node("Fill", &o);
    slider.fillRect = fill.GetComponent<eng::ui::RectTransform>();
    slider.minValue = 0;
    slider.maxValue = 3;
    struct Case {
        float in, out;
    };
    for (Case c : {Case{2, 2}, Case{5, 3}, Case{-1, 0}}) {
        slider.SetValue(c.in);
        EXPECT_FLOAT_EQ(slider.value(), c.out) << c.in;
    }
    slider.SetValue(1);
    // The fill shows the value by its right anchor: (1 - 0) / (3 - 0) is a third of the bar's
    // width.
    EXPECT_FLOAT_EQ(fill.GetComponent<eng::ui::RectTransform>()->anchorMax.x, 1.0f / 3.0f);

    // A progress bar: a press and drag on it changes nothing.
    eng::ui::ScreenRect r = o.GetComponent<eng::ui::RectTransform>()->GetScreenRect();
    // The bar is 400 wide and centred, so x runs from 760 to 1160 and this point is at 760 + 360 =
    // 1120.
    Vec2 nearRight(r.min.x + r.size.x * 0.9f, r.center().y);
    d.Tap(nearRight);
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);

    slider.interactable = true;
    slider.target = d.root;
    slider.onValueChanged = "OnChanged";
    d.input.SetPointer(true, nearRight);
    d.Frames(1);
    // The press alone sets the value, before any drag: 0.9 of the way from 0 to 3 is 2.7.
    EXPECT_NEAR(slider.value(), 2.7f, 1e-4f);
    d.input.SetPointer(true, Vec2(r.max().x + 500, r.center().y));  // dragged past the end
    d.Frames(1);
    d.input.ReleasePointer();
    d.Frames(1);
    EXPECT_FLOAT_EQ(slider.value(), 3.0f);
    EXPECT_EQ(d.counter->changes, 2);
}

TEST(UiControls, TextInputHonoursItsLimitInCharactersAndEndsOnce) {
    Dialog d;
    eng::ui::InputField& field = d.MakeField(5);
    eng::ui::Text& shown = *field.textComponent;
    eng::ui::Text& hint = *field.placeholder;
    EXPECT_TRUE(hint.enabled());

    d.input.Type("ignored");  // nothing is focused yet
    d.Frames(1);
    EXPECT_EQ(field.text(), "");

    d.Press("Canvas/Dialog/Name");
    ASSERT_TRUE(field.IsEditing());
    EXPECT_EQ(d.ui.FocusedField(), &field);
    // Two-, three- and four-byte characters count one each: 5 characters, 13 bytes.
    d.input.Type("Jü");
    d.Frames(1);
    // Two of the five places are taken, so €, 🚗 and x fit while y and z are dropped; input that is
    // too long is cut, not refused as a whole.
    d.input.Type("€🚗xyz");
    d.Frames(1);
    EXPECT_EQ(field.text(), "Jü€🚗x");
    EXPECT_EQ(field.CaretIndex(), 5u);
    EXPECT_EQ(shown.text(), "Jü€🚗x");
    EXPECT_FALSE(hint.enabled());

    d.input.PressBackspace();  // removes the whole last character, never half of one
    d.Frames(1);
    d.input.PressBackspace();
    d.Frames(1);
    EXPECT_EQ(field.text(), "Jü€");
    d.input.Type("🚗🚗🚗");
    d.Frames(1);
    EXPECT_EQ(field.text(), "Jü€🚗🚗");

    d.input.EndTextEdit();
    d.Frames(1);
    EXPECT_FALSE(field.IsEditing());
    EXPECT_EQ(d.counter->ends, 1);
    // After the entry has ended, nothing more reaches the field and nothing ends again.
    d.input.Type("abc");
    d.input.EndTextEdit();
    d.Frames(1);
    d.Tap(Vec2(10, 10));
    EXPECT_EQ(field.text(), "Jü€🚗🚗");
    EXPECT_EQ(d.counter->ends, 1);
}

TEST(UiControls, TextInputEndsWhenThePlayerPressesElsewhereOrTheScreenCloses) {
    {
        Dialog d;
        eng::ui::InputField& field = d.MakeField(0);
        // A plain image with no widget on it is enough to take the press away from the field. It
        // sits at y 100 to 180, below the field's 290 to 390.
        auto& ok = d.Node("Ok", d.root, Vec2(0.5f), Vec2(0, -400), Vec2(200, 80));
        ok.AddComponent<eng::ui::Image>();
        d.Press("Canvas/Dialog/Name");
        d.input.Type("Mika");
        d.Frames(1);
        d.Press("Canvas/Dialog/Ok");
        EXPECT_FALSE(field.IsEditing());
        EXPECT_EQ(d.counter->ends, 1);
        EXPECT_EQ(field.text(), "Mika");
    }
    {
        Dialog d;
        eng::ui::InputField& field = d.MakeField(0);
        d.Press("Canvas/Dialog/Name");
        d.Press("Canvas/Dialog/Name");  // a second tap on the field keeps the same entry
        d.input.Type("Ana");
        d.Frames(1);
        // No frame runs after this, so the entry has to end inside SetActive itself, with its
        // operation called and the focus cleared.
        d.root->SetActive(false);
        EXPECT_FALSE(field.IsEditing());
        EXPECT_EQ(d.counter->ends, 1);
        EXPECT_EQ(d.ui.FocusedField(), nullptr);
    }
}

TEST(UiControls, TypedTextChangesNothingButTheText) {
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    };
    // A \x escape swallows every hex digit that follows it, so the character after one must not be
    // a digit or a letter from a to f; y, q and r are fine here. Of the terminal sequence only the
    // control byte goes, and the printable [2J stays.
    const Case cases[] = {
        {"controls and line breaks", "a\nb\r\tc\x1b[2J\x7f", "abc[2J"},
        {"stray continuation and cut-off bytes", "x\x80y\xe2\x82", "xy"},
        {"overlong slash and a surrogate", "p\xc0\xafq\xed\xa0\x80r", "pqr"},
        {"markup is just text", "<color=red>Bob</color>", "<color=red>Bob</color>"},
        {"right-to-left and combining marks", "שלום e\xcc\x81", "שלום e\xcc\x81"},
    };
    for (const Case& c : cases) {
        Dialog d;
        eng::ui::InputField& field = d.MakeField(0);
        d.Press("Canvas/Dialog/Name");
        d.input.Type(c.typed);
        d.Frames(1);
        EXPECT_EQ(field.text(), c.kept) << c.name;
        EXPECT_TRUE(field.IsEditing()) << c.name;  // a typed line break does not end the entry
        EXPECT_EQ(d.counter->ends, 0) << c.name;
    }
    // Code gets the same filter and limit, and calls nothing.
    Dialog d;
    eng::ui::InputField& field = d.MakeField(3);
    // Zoë fills all three places, so nothing after it is kept. The field need not be focused for
    // this.
    field.SetText("Zoë\nKarlsson");
    EXPECT_EQ(field.text(), "Zoë");
    EXPECT_EQ(d.counter->ends, 0);
}
