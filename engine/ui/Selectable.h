// Base of the widgets the player presses: button, toggle, slider, text input.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng::ui {

class UiSystem;

// A press reaches a widget through a catching graphic on its object or below it (see Graphic).
// A widget that is not interactable still takes the press, and ignores it.
class Selectable : public Component {
public:
    static constexpr const char* TYPE_NAME = "Selectable";

    bool interactable = true;

    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    // Held down by the pointer, which is still over it (how it is drawn).
    bool IsPressed() const { return pressed && pointerOver; }

protected:
    // Called by the pointer routing, only while interactable.
    virtual void OnPointerDown(Vec2) {}
    virtual void OnPointerDrag(Vec2) {}
    // Released over the widget that took the press.
    virtual void OnPointerClick() {}

private:
    friend class UiSystem;
    bool pressed = false;
    bool pointerOver = false;
};

// Calls an operation by name on the target object (the widget's own object when no target is
// set): "Op" on the first component whose type has it, or "Type.Op" on a component of that
// type. A missing operation or target is reported on stderr; an empty name calls nothing.
bool CallBoundOp(const Component& widget, const Ref<GameObject>& target, std::string_view op);

}  // namespace eng::ui
