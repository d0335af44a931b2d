// Something drawn on a canvas: a colour and whether it catches touches.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng::ui {

// Base of Image and Text. A catching graphic stops the pointer: the topmost catching graphic
// under it takes a press, which goes to the nearest widget (button, toggle...) on its object
// or above it; a catching graphic with no widget above it just swallows the press.
class Graphic : public Component {
public:
    static constexpr const char* TYPE_NAME = "Graphic";

    Color color = Color::White();
    bool raycastTarget = true;

    bool CatchesTouches() const { return raycastTarget && IsActiveAndEnabled(); }
};

}  // namespace eng::ui
