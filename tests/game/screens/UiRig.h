// The screen rig with the real interface: pointer routing, the game's canvas template, and
// screen templates instantiated under it and handed to the panel switcher.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WidgetPress.h"
#include "tests/game/screens/ScreenRig.h"

namespace test {

struct UiRig : ScreenRig {
    eng::ui::UiSystem ui;
    eng::GameObject* canvas = nullptr;

    explicit UiRig(int width = 1280, int height = 720, bool sounds = true, bool music = true)
        : ScreenRig(sounds, music) {
        f.engine.AddSystem(ui);
        f.input.SetScreenSize(width, height);
        f.Frames(1);
        canvas = eng::Instantiate("@screens/Canvas", eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    }
    ~UiRig() { f.engine.RemoveSystem(ui); }

    // Instantiates assets/screens/<name>.json under the canvas and puts it in the switcher's
    // field in place of the empty screen.
    eng::GameObject* Load(const std::string& name, eng::Ref<eng::GameObject>& field) {
        std::string error;
        eng::GameObject* screen = eng::Instantiate("@screens/" + name, eng::Vec3(0), eng::Quat(1, 0, 0, 0),
                                                   &canvas->GetTransform(), &error);
        EXPECT_NE(screen, nullptr) << error;
        if (screen) field = screen;
        return screen;
    }
    bool Press(const std::string& path) {
        eng::ui::PressResult r = eng::ui::PressWidget(f.engine, f.input, "Canvas/" + path);
        EXPECT_TRUE(r.reached) << path << ": " << r.message << " (taken by " << r.takenBy << ")";
        return r.reached;
    }
};

}  // namespace test
