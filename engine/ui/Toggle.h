// An on/off switch. A click by the player flips it and calls its operation; setting it from
// code calls nothing.
#pragma once
#include <string>

#include "engine/ui/Selectable.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace eng::ui {

class Graphic;

class Toggle : public Selectable {
    ENG_COMPONENT(Toggle)
public:
    Ref<Graphic> graphic;        // the check mark, enabled exactly while the toggle is on
    Ref<GameObject> onMark;      // shown exactly while the toggle is on (an "ON" badge)
    Ref<GameObject> offMark;     // shown exactly while it is off
    Ref<GameObject> target;      // where the operation lives; empty: this object
    std::string onValueChanged;  // "Op" or "Type.Op"

    void OnEnable() override;

    bool isOn() const { return on; }
    void SetIsOn(bool value);

    static void Describe(TypeBuilder<Toggle>& t);

protected:
    void OnPointerClick() override;

private:
    void ShowState();
    bool on = true;
};

}  // namespace eng::ui
