// A flat shape, optionally filled only part of the way (progress bars, countdown circles).
#pragma once
#include "engine/ui/Graphic.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace eng::ui {

// Triangle: apex at the top middle of the rect, base along its bottom (no fill method).
enum class ImageShape { Rect, Rounded, Circle, Triangle };
enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// In templates shape and fillMethod are the values' names ("Rounded", "Radial360"). fillOrigin:
// Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360 0 bottom, 1 right, 2 top, 3 left.
class Image : public Graphic {
    ENG_COMPONENT(Image)
public:
    ImageShape shape = ImageShape::Rect;
    float cornerRadius = 24;  // canvas units, for Rounded
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // Fill amount in 0..1; out-of-range and NaN values are clamped (NaN reads as 0).
    float fillAmount() const;
    void SetFillAmount(float amount);

    static void Describe(TypeBuilder<Image>& t);

private:
    float fill = 1;
};

}  // namespace eng::ui
