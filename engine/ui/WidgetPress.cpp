/*
 * Finds a widget by its scene path, aims at the centre of its laid-out rect and moves the scripted
 * pointer down and up there. PressWidget runs the frames itself and compares the object the
 * UiSystem reports with the one wanted; WidgetTap leaves the frames to its caller and does not
 * report what took the press.
 */
#include "engine/ui/WidgetPress.h"

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WidgetPath.h"

namespace eng::ui {
namespace {
std::string Describe(Vec2 p) {
    return "(" + std::to_string(static_cast<int>(p.x)) + ", " + std::to_string(static_cast<int>(p.y)) + ")";
}
}  // namespace

std::optional<Vec2> WidgetCentre(Scene& scene, std::string_view path) {
    GameObject* object = scene.Find(path);
    if (!object || !object->activeInHierarchy() || object->IsDestroyed()) return std::nullopt;
    return ComputeLayout(*object).Screen().center();
}

PressResult PressWidget(Engine& engine, ScriptedInput& input, std::string_view path, float frameTime) {
    PressResult result;
    GameObject* object = engine.GetScene().Find(path);
    std::optional<Vec2> at = WidgetCentre(engine.GetScene(), path);
    if (!at) {
        result.message = "no active widget at '" + std::string(path) + "'";
        return result;
    }
    UiSystem* ui = engine.FindSystem<UiSystem>();
    if (!ui) {
        result.message = "the engine has no interface system";
        return result;
    }
    // The handle is taken before the frame, as the press may destroy the widget; a null handle
    // afterwards counts as not reached.
    Ref<GameObject> wanted = object;
    input.SetPointer(true, *at);
    engine.Frame(frameTime);
    GameObject* taker = ui->LastPressObject();
    result.takenBy = taker ? ObjectPath(*taker) : std::string();
    result.reached = taker && wanted.Get() &&
                     (taker == wanted.Get() || taker->GetTransform().IsChildOf(wanted->GetTransform()));
    // Released whether or not the press reached the widget, so the pointer is not left down for
    // the caller.
    input.ReleasePointer();
    engine.Frame(frameTime);
    if (!result.reached)
        result.message = "the press at " + Describe(*at) + " on '" + std::string(path) + "' was taken by " +
                         (taker ? "'" + result.takenBy + "'" : std::string("nothing"));
    return result;
}

bool WidgetTap::Start(Scene& scene, std::string_view path, std::string* message) {
    std::optional<Vec2> centre = WidgetCentre(scene, path);
    if (!centre) {
        if (message) *message = "no active widget at '" + std::string(path) + "'";
        step = 0;
        return false;
    }
    at = *centre;
    step = 1;
    return true;
}

// The step runs from 1 (pointer due down) to 2 (due up) to 0 (idle). True comes with the release
// alone; a further poll returns false, so the caller must stop at true.
bool WidgetTap::Poll(ScriptedInput& input) {
    if (step == 1) {
        input.SetPointer(true, at);
        step = 2;
        return false;
    }
    if (step == 2) {
        input.ReleasePointer();
        step = 0;
        return true;
    }
    return false;
}

}  // namespace eng::ui
