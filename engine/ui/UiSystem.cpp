/*
 * Turns pointer and text input into widget calls. OnInput handles press, drag, release and typing
 * in that order, so a press and release arriving in the same frame can still make a click.
 * BeginPress stores the widget in `press`, the drag step updates its flags, and EndPress clears it
 * and decides on the click. `focused` outlives the press and receives the typed text.
 */
#include "engine/ui/UiSystem.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

namespace eng::ui {

// Nodes arrive back to front, so each later catch replaces the earlier one and the last is
// topmost.
Graphic* UiSystem::Raycast(Engine& engine, Vec2 at) const {
    Graphic* top = nullptr;
    VisitUi(engine, [&](const UiNode& node) {
        if (!node.rect.Contains(at)) return;
        for (const auto& c : node.object->Components())  // no list is built: this runs while a finger is down
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->CatchesTouches()) top = g;
    });
    return top;
}

// A widget that is enabled but not interactable is still returned, so it takes the press instead
// of passing it to one above.
Selectable* UiSystem::HandlerOf(const Graphic& graphic) {
    for (const Transform* t = &graphic.Object().GetTransform(); t; t = t->parent()) {
        const GameObject& o = t->Object();
        for (const auto& c : o.Components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->IsActiveAndEnabled()) return s;
        if (const Canvas* c = o.GetComponent<Canvas>(); c && c->IsRoot()) break;
    }
    return nullptr;
}

Selectable* UiSystem::PressTarget() const {
    return press.Get();
}

InputField* UiSystem::FocusedField() const {
    InputField* f = focused.Get();
    return f && f->IsEditing() ? f : nullptr;
}

void UiSystem::BeginPress(Engine& engine, Vec2 at) {
    Graphic* hit = Raycast(engine, at);
    captured = hit != nullptr;
    lastPressObject = hit ? &hit->Object() : nullptr;
    Selectable* target = hit ? HandlerOf(*hit) : nullptr;
    // A press anywhere but on the field being typed into ends the entry.
    if (InputField* f = FocusedField(); f && f != target) f->EndEdit();
    press = target;
    if (!target || !target->IsInteractable()) return;
    target->pressed = true;
    target->pointerOver = true;
    target->OnPointerDown(at);
}

void UiSystem::EndPress(Engine& engine, Vec2 at) {
    Selectable* target = press.Get();
    // Cleared before the click, so PressTarget is already empty when OnPointerClick runs.
    press.Reset();
    captured = false;
    if (!target) return;
    bool wasPressed = target->pressed;
    target->pressed = false;
    target->pointerOver = false;
    if (!wasPressed || !target->IsInteractable()) return;
    Graphic* hit = Raycast(engine, at);
    // Widgets are compared, not graphics: pressing a button's label and releasing on its
    // background still clicks.
    if (!hit || HandlerOf(*hit) != target) return;
    target->OnPointerClick();
    if (auto* field = dynamic_cast<InputField*>(target); field && field->IsEditing()) focused = field;
}

void UiSystem::OnInput(Engine& engine) {
    const InputState& in = engine.input;
    if (in.pointerPressed) BeginPress(engine, in.pointerPosition);
    if (Selectable* target = press.Get(); target && target->pressed) {
        if (!target->IsInteractable()) {
            target->pressed = target->pointerOver = false;  // switched off mid-press: no click
        } else if (in.pointerHeld) {
            Graphic* hit = Raycast(engine, in.pointerPosition);
            // Sliding off clears only this flag; `pressed` stays, so sliding back before the
            // release can still click.
            target->pointerOver = hit && HandlerOf(*hit) == target;
            target->OnPointerDrag(in.pointerPosition);
        }
    }
    if (in.pointerReleased) EndPress(engine, in.pointerPosition);

    if (InputField* field = FocusedField()) {
        if (!field->IsInteractable()) {
            field->EndEdit();
        } else {
            // Text that comes in the same frame as the end of editing is entered first.
            if (!in.textEntered.empty()) field->Type(in.textEntered);
            if (in.backspacePressed) field->Backspace();
            if (in.textEditEnded) field->EndEdit();
        }
    }
    if (!FocusedField()) focused.Reset();
}

void UiSystem::OnSceneCleared(Engine&) {
    press.Reset();
    lastPressObject.Reset();
    focused.Reset();
    captured = false;
}

}  // namespace eng::ui
