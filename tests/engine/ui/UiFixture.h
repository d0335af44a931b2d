// An engine with the interface system, a scripted pointer and a scaled canvas to build on.
#pragma once
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/Recorder.h"

namespace test {

struct UiFixture : EngineFixture {
    eng::ui::UiSystem ui;
    eng::ui::Canvas* canvas = nullptr;
    eng::ui::CanvasScaler* scaler = nullptr;

    explicit UiFixture(int width = 1920, int height = 1080) {
        engine.AddSystem(ui);
        Screen(width, height);
        eng::GameObject& root = scene().CreateObject("Canvas");
        canvas = &root.AddComponent<eng::ui::Canvas>();
        scaler = &root.AddComponent<eng::ui::CanvasScaler>();
    }
    ~UiFixture() { engine.RemoveSystem(ui); }

    // Takes effect at once for layout and from the next frame's poll for the input state.
    void Screen(int width, int height) {
        input.SetScreenSize(width, height);
        engine.input.screenWidth = width;
        engine.input.screenHeight = height;
    }

    // A child with a rect at a fixed size, pinned by its centre to a point of the parent.
    eng::GameObject& Node(const std::string& name, eng::GameObject* parent = nullptr,
                          eng::Vec2 anchor = eng::Vec2(0.5f), eng::Vec2 position = eng::Vec2(0),
                          eng::Vec2 size = eng::Vec2(200, 100)) {
        eng::GameObject& parentObject = parent ? *parent : canvas->Object();
        eng::GameObject& o = scene().CreateObject(name, &parentObject.GetTransform());
        auto& r = o.AddComponent<eng::ui::RectTransform>();
        r.anchorMin = r.anchorMax = anchor;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return o;
    }

    // Pointer down at a point for one frame, then up at another for one frame.
    void Tap(eng::Vec2 down, eng::Vec2 up) {
        input.SetPointer(true, down);
        Frames(1);
        input.SetPointer(false, up);
        Frames(1);
    }
    void Tap(eng::Vec2 at) { Tap(at, at); }
};

// Records the operations a widget calls.
class OpCounter : public eng::Component {
    ENG_COMPONENT(OpCounter)
public:
    int clicks = 0;
    int changes = 0;
    int ends = 0;
    void OnClicked() { ++clicks; }
    void OnChanged() { ++changes; }
    void OnEnded() { ++ends; }
};

}  // namespace test
