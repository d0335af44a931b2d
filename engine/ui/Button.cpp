/*
 * Calls the operation named by onClick when the button is clicked, and registers both of its
 * fields for reflection.
 */
#include "engine/ui/Button.h"

#include "engine/core/Reflection.h"

namespace eng::ui {

void Button::OnPointerClick() {
    CallBoundOp(*this, target, onClick);
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::Button, [](eng::TypeBuilder<eng::ui::Button>& t) {
    t.Base("Selectable")
        .Field("target", &eng::ui::Button::target)
        .Field("onClick", &eng::ui::Button::onClick);
});
