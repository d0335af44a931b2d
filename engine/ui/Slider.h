// A horizontal bar showing a value between minValue and maxValue, left to right. It is a
// display unless made interactable: only then can the player drag it.
#pragma once
#include <string>

#include "engine/ui/Selectable.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace eng::ui {

class RectTransform;

class Slider : public Selectable {
    ENG_COMPONENT(Slider)
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;    // stretched from the left edge to the value
    Ref<RectTransform> handleRect;  // placed at the value
    Ref<GameObject> target;         // where the operation lives; empty: this object
    std::string onValueChanged;     // called when the player drags it to a new value

    Slider() { interactable = false; }
    void OnEnable() override;

    // Clamped to the range (in either order of min and max); NaN reads as the lower end.
    float value() const;
    void SetValue(float v);  // from code: calls nothing
    float normalizedValue() const;

    static void Describe(TypeBuilder<Slider>& t);

protected:
    void OnPointerDown(Vec2 at) override { DragTo(at); }
    void OnPointerDrag(Vec2 at) override { DragTo(at); }

private:
    float Clamped(float v) const;
    void DragTo(Vec2 at);
    void ShowValue();
    float raw = 0;
};

}  // namespace eng::ui
