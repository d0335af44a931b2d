// Pointer routing for the interface, and the draw-order walk the renderer and hit tests share.
//
// In the input phase the primary pointer's press goes to the topmost catching graphic under it
// on an active canvas; the nearest widget on that graphic's object or above it takes the press,
// and is clicked when the pointer is released over it again. Objects that are switched off are
// never visited, so the widgets of hidden screens cannot be hit. The raw pointer in
// Engine::input is left untouched for game code, whether or not a widget took the press.
#pragma once
#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

class Graphic;
class Selectable;
class InputField;

struct UiNode {
    GameObject* object = nullptr;
    const Canvas* canvas = nullptr;  // the root canvas it is drawn on
    UiLayout layout;
    ScreenRect rect;  // screen pixels, origin bottom-left, y up
    int depth = 0;    // 0 for the canvas object
};

namespace detail {
template <class F>
void VisitNode(GameObject& object, const UiLayout& layout, const Canvas* canvas, int depth, F& visit) {
    UiNode node{&object, canvas, layout, layout.Screen(), depth};
    visit(static_cast<const UiNode&>(node));
    for (Transform* child : object.GetTransform().Children()) {
        GameObject& c = child->Object();
        if (!c.activeInHierarchy() || c.IsDestroyed()) continue;
        VisitNode(c, LayoutChild(layout, c.GetComponent<RectTransform>(), c), canvas, depth + 1, visit);
    }
}
}  // namespace detail

// Every active interface object of the engine's scene, back to front: canvases by sorting
// order, then each tree depth first with children in sibling order. The visitor must not
// change the tree.
template <class F>
void VisitUi(Engine& engine, F&& visit) {
    Canvas::SortDrawOrder();
    for (const Canvas* canvas : Canvas::Enabled()) {
        if (&canvas->GetScene() != &engine.GetScene() || !canvas->IsActiveAndEnabled() ||
            canvas->Object().IsDestroyed() || !canvas->IsRoot())
            continue;
        detail::VisitNode(canvas->Object(), canvas->RootLayout(), canvas, 0, visit);
    }
}

class UiSystem : public EngineSystem {
public:
    void OnInput(Engine& engine) override;
    void OnSceneCleared(Engine& engine) override;

    // The topmost catching graphic under a screen point, or null.
    Graphic* Raycast(Engine& engine, Vec2 screenPoint) const;
    // The widget a press on this graphic goes to: the nearest enabled one on its object or
    // above it, up to its canvas; null when there is none.
    static Selectable* HandlerOf(const Graphic& graphic);

    // The widget holding the current press, if any.
    Selectable* PressTarget() const;
    // The current press landed on a catching graphic (a widget or a blocker).
    bool PointerCaptured() const { return captured; }
    // The object of the graphic that caught the latest press (empty when it hit nothing).
    GameObject* LastPressObject() const { return lastPressObject.Get(); }
    // The text input being typed into, if any; the live input source turns text entry on for it.
    InputField* FocusedField() const;

private:
    void BeginPress(Engine& engine, Vec2 at);
    void EndPress(Engine& engine, Vec2 at);

    Ref<Selectable> press;
    Ref<GameObject> lastPressObject;
    Ref<InputField> focused;
    bool captured = false;
};

}  // namespace eng::ui
