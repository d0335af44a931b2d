#include "engine/ui/Button.h"

#include "engine/core/Reflection.h"

namespace eng {

void Button::OnPointerClick() { CallBoundOp(*this, target, onClick); }

}  // namespace eng

ENG_REGISTER_COMPONENT(eng::Button, [](eng::TypeBuilder<eng::Button>& t) {
    t.Base("Selectable").Field("target", &eng::Button::target).Field("onClick", &eng::Button::onClick);
});
