// Pressing interface widgets the way a finger does, for tests and bots: the scripted pointer
// goes down at the centre of the widget's rect and comes up again there.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace eng {
class Engine;
class Scene;
class ScriptedInput;
}  // namespace eng

namespace eng::ui {

// Centre of the rect of the object at `path` ("Canvas/MainMenu/PlayButton") in screen pixels;
// nothing when no such object exists or it is switched off.
std::optional<Vec2> WidgetCentre(Scene& scene, std::string_view path);

struct PressResult {
    bool reached = false;  // the press landed on the widget (or on something inside it)
    std::string takenBy;   // path of the object whose graphic caught the press; empty if none
    std::string message;   // why it did not reach the widget
};

// Holds the pointer down at the widget's centre for one frame and releases it the next
// (runs two frames). Needs a UiSystem on the engine.
PressResult PressWidget(Engine& engine, ScriptedInput& input, std::string_view path,
                        float frameTime = 1.0f / 60.0f);

// The same tap spread over polls, for bots that drive the input from ScriptedInput::beforePoll:
// Start it, then call Poll from beforePoll until it reports done.
class WidgetTap {
public:
    // False (with a message) when the widget is missing or switched off.
    bool Start(Scene& scene, std::string_view path, std::string* message = nullptr);
    // Puts the pointer down on the first poll and up on the second; true once released.
    bool Poll(ScriptedInput& input);
    bool Active() const { return step > 0; }

private:
    Vec2 at{0};
    int step = 0;
};

}  // namespace eng::ui
