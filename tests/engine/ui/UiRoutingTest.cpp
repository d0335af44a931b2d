/*
 * Follows a pointer press from the scripted input to the button's operation and checks which
 * object takes it. A press goes to the frontmost graphic that catches touches and is handed on to
 * the widget it belongs to, so a label can take it for its button. The operation is called on
 * release, if the pointer is then over the button. Reaching a widget and calling its operation are
 * separate: a press can reach a button that is not interactable, or whose binding cannot be
 * resolved, and call nothing.
 */
#include <gtest/gtest.h>

#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/WidgetPress.h"
#include "tests/engine/ui/UiFixture.h"

// A binding finds a method by the name given here. The toggle, slider, field and template tests
// use these names too, and the template names the type itself, so a rename must be made there as
// well.
ENG_REGISTER_COMPONENT(test::OpCounter, [](eng::TypeBuilder<test::OpCounter>& t) {
    t.Op("OnClicked", &test::OpCounter::OnClicked)
        .Op("OnChanged", &test::OpCounter::OnChanged)
        .Op("OnEnded", &test::OpCounter::OnEnded);
});

using eng::Vec2;

namespace {

// A menu screen with one button (an image that catches touches, a label inside it) whose
// operation lives on the screen's root, as templates bind it.
struct ButtonScreen : test::UiFixture {
    eng::GameObject* menu;
    eng::GameObject* play;
    test::OpCounter* counter;
    eng::ui::Button* button;
    ButtonScreen() {
        // The menu fills the canvas but has no graphic, so a press beside the button is taken by
        // nothing.
        menu = &Node("Menu", nullptr, Vec2(0.5f), Vec2(0), Vec2(1920, 1080));
        counter = &menu->AddComponent<test::OpCounter>();
        play = &Node("Play", menu, Vec2(0.5f), Vec2(0), Vec2(400, 150));
        play->AddComponent<eng::ui::Image>();
        button = &play->AddComponent<eng::ui::Button>();
        button->target = menu;
        button->onClick = "OnClicked";
        auto& label = Node("Label", play, Vec2(0.5f), Vec2(0), Vec2(300, 80));
        label.AddComponent<eng::ui::Text>().SetText("Play");
    }
    Vec2 Centre() { return *eng::ui::WidgetCentre(scene(), "Canvas/Menu/Play"); }
};

}  // namespace

TEST(UiRouting, ButtonCallsItsOperationOnlyWhenReleasedOverIt) {
    struct Case {
        const char* name;
        Vec2 releaseOffset;
        int clicks;
    };
    // The button is 400 wide, so its edge is 200 from the centre: a slide of 150 stays on it and
    // one of 400 leaves it.
    const Case cases[] = {
        {"released where pressed", Vec2(0), 1},
        {"released inside after a small slide", Vec2(150, 0), 1},
        {"released outside", Vec2(400, 0), 0},
    };
    for (const Case& c : cases) {
        ButtonScreen s;
        s.Tap(s.Centre(), s.Centre() + c.releaseOffset);
        EXPECT_EQ(s.counter->clicks, c.clicks) << c.name;
        EXPECT_EQ(s.ui.PressTarget(), nullptr) << c.name;
    }
}

TEST(UiRouting, PressedStateFollowsThePointerWhileHeld) {
    ButtonScreen s;
    s.input.SetPointer(true, s.Centre());
    s.Frames(1);
    EXPECT_TRUE(s.button->IsPressed());
    s.input.SetPointer(true, s.Centre() + Vec2(600, 0));
    s.Frames(1);
    EXPECT_FALSE(s.button->IsPressed());
    s.input.SetPointer(true, s.Centre());
    s.Frames(1);
    EXPECT_TRUE(s.button->IsPressed());
    // No position is given, so the release counts at the last one set, the centre, and the earlier
    // trip outside does not cost the click.
    s.input.ReleasePointer();
    s.Frames(1);
    EXPECT_FALSE(s.button->IsPressed());
    EXPECT_EQ(s.counter->clicks, 1);
}

TEST(UiRouting, CatchingImageInFrontTakesThePress) {
    ButtonScreen s;
    // A full-screen flash drawn after the menu, as the black flash panel is.
    auto& flash = s.Node("Flash", nullptr, Vec2(0.5f), Vec2(0), Vec2(1920, 1080));
    auto& image = flash.AddComponent<eng::ui::Image>();
    image.color = eng::Color::Black();
    eng::ui::PressResult blocked = eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play");
    EXPECT_FALSE(blocked.reached);
    EXPECT_EQ(blocked.takenBy, "Canvas/Flash");
    EXPECT_EQ(s.counter->clicks, 0);

    // Once it stops catching touches the button is reachable through it.
    image.raycastTarget = false;
    eng::ui::PressResult through = eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play");
    EXPECT_TRUE(through.reached) << through.message;
    EXPECT_EQ(through.takenBy, "Canvas/Menu/Play/Label");  // the label caught it for its button
    EXPECT_EQ(s.counter->clicks, 1);

    // A catching image on a canvas sorted in front wins even if it was made first.
    auto& overlay = s.scene().CreateObject("Overlay");
    overlay.AddComponent<eng::ui::Canvas>().sortingOrder = 5;
    auto& cover = s.scene().CreateObject("Cover", &overlay.GetTransform());
    cover.AddComponent<eng::ui::Image>();  // no rect: covers its canvas
    // 5 against 1 still leaves Overlay in front, so Cover takes the press and the count stays at
    // 1.
    s.canvas->sortingOrder = 1;
    EXPECT_EQ(eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play").takenBy, "Overlay/Cover");
    EXPECT_EQ(s.counter->clicks, 1);
}

TEST(UiRouting, SwitchedOffScreensAndButtonsNeverTakeThePress) {
    {
        ButtonScreen s;
        Vec2 at = s.Centre();
        s.menu->SetActive(false);
        s.Tap(at);
        EXPECT_EQ(s.counter->clicks, 0);
        EXPECT_FALSE(s.ui.PointerCaptured());
        EXPECT_FALSE(eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play").reached);
    }
    {
        // The screen closes while the finger is down: the release clicks nothing.
        ButtonScreen s;
        s.input.SetPointer(true, s.Centre());
        s.Frames(1);
        s.menu->SetActive(false);
        // This frame lets the system see the closed screen and drop the press; switching the menu
        // back on does not revive it.
        s.Frames(1);
        s.menu->SetActive(true);
        s.input.ReleasePointer();
        s.Frames(1);
        EXPECT_EQ(s.counter->clicks, 0);
    }
    {
        ButtonScreen s;
        s.button->interactable = false;
        s.Tap(s.Centre());
        EXPECT_EQ(s.counter->clicks, 0);
        EXPECT_TRUE(
            eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play").reached);  // taken, and ignored
        EXPECT_EQ(s.counter->clicks, 0);
    }
}

TEST(UiRouting, RawPointerStaysReadableWhetherOrNotAWidgetTookThePress) {
    ButtonScreen s;
    for (Vec2 at : {s.Centre(), Vec2(50, 50)}) {
        s.input.SetPointer(true, at);
        s.Frames(1);
        EXPECT_TRUE(s.engine.input.pointerPressed);
        EXPECT_TRUE(s.engine.input.pointerHeld);
        EXPECT_EQ(s.engine.input.pointerPosition, at);
        s.input.ReleasePointer();
        s.Frames(1);
        EXPECT_TRUE(s.engine.input.pointerReleased);
    }
    // The press on the button was captured; the one at (50, 50) over the menu panel was not,
    // because the panel has no catching graphic.
    s.input.SetPointer(true, s.Centre());
    s.Frames(1);
    EXPECT_TRUE(s.ui.PointerCaptured());
    // The pointer goes up for a frame, so that the next SetPointer counts as a new press and not
    // as a move of the held one.
    s.input.SetPointer(false, s.Centre());
    s.Frames(1);
    s.input.SetPointer(true, Vec2(50, 50));
    s.Frames(1);
    EXPECT_FALSE(s.ui.PointerCaptured());
}

TEST(UiRouting, BrokenBindingsAreReportedAndCallNothing) {
    ButtonScreen s;
    // The part before the dot names a component type. The menu is given an OpCounter but no
    // HookRecorder, and the press is reached all the same because only the call fails.
    const char* bad[] = {"NoSuchOp", "NoSuchType.OnClicked", "HookRecorder.OnClicked"};
    for (const char* op : bad) {
        s.button->onClick = op;
        EXPECT_TRUE(eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play").reached) << op;
    }
    EXPECT_EQ(s.counter->clicks, 0);
    s.button->onClick = "OpCounter.OnClicked";
    eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play");
    EXPECT_EQ(s.counter->clicks, 1);
    // A target that has been destroyed is reported, never called.
    auto& other = s.scene().CreateObject("Other");
    other.AddComponent<test::OpCounter>();
    s.button->target = &other;
    s.button->onClick = "OnClicked";
    s.scene().Destroy(other);
    s.Frames(1);
    EXPECT_TRUE(eng::ui::PressWidget(s.engine, s.input, "Canvas/Menu/Play").reached);
    // The count is the menu's own, so it also shows that the call did not fall back to the old
    // target.
    EXPECT_EQ(s.counter->clicks, 1);
}

TEST(UiRouting, WidgetTapDrivesAPressFromTheBotHook) {
    ButtonScreen s;
    eng::ui::WidgetTap tap;
    ASSERT_TRUE(tap.Start(s.scene(), "Canvas/Menu/Play"));
    std::string message;
    // The failed start uses a separate tap, so the one above keeps its state; the message must
    // name the path that was not found.
    EXPECT_FALSE(eng::ui::WidgetTap().Start(s.scene(), "Canvas/Menu/Nope", &message));
    EXPECT_NE(message.find("Canvas/Menu/Nope"), std::string::npos);
    int released = 0;
    // Runs before the input is polled, and Poll is expected to return true just once in the whole
    // tap. tap and released are held by reference, so no frame may run after they are gone.
    s.input.beforePoll = [&](eng::ScriptedInput& in) {
        if (tap.Poll(in)) ++released;
    };
    s.Frames(4);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(s.counter->clicks, 1);
}
