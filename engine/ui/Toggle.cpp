/*
 * Keeps one boolean and makes a graphic and two marks follow it. Enabling and SetIsOn push the
 * state out through ShowState; a click goes through SetIsOn and then calls the bound operation.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Graphic.h"

namespace eng::ui {

void Toggle::OnEnable() {
    ShowState();
}

void Toggle::SetIsOn(bool value) {
    on = value;
    ShowState();
}

void Toggle::OnPointerClick() {
    // Flipped and shown first, so the operation already reads the new state from isOn.
    SetIsOn(!on);
    CallBoundOp(*this, target, onValueChanged);
}

void Toggle::ShowState() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(on);
    if (GameObject* mark = onMark.Get()) mark->SetActive(on);
    if (GameObject* mark = offMark.Get()) mark->SetActive(!on);
}

void Toggle::Describe(TypeBuilder<Toggle>& t) {
    t.Base("Selectable")
        .Field("isOn", &Toggle::on)
        .Field("graphic", &Toggle::graphic)
        .Field("onMark", &Toggle::onMark)
        .Field("offMark", &Toggle::offMark)
        .Field("target", &Toggle::target)
        .Field("onValueChanged", &Toggle::onValueChanged);
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::Toggle,
                       [](eng::TypeBuilder<eng::ui::Toggle>& t) { eng::ui::Toggle::Describe(t); });
