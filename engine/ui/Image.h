// A flat shape, optionally filled only part of the way (progress bars, countdown circles).
#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace eng {
template <class T>
class TypeBuilder;
}  // namespace eng

namespace eng::ui {

enum class ImageShape { Rect, Rounded, Circle };
enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// Template values: shape "Rect" | "Rounded" | "Circle"; fillMethod "None" | "Horizontal" |
// "Vertical" | "Radial360". fillOrigin: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left. An unknown name is reported once and drawn as
// the first value of its list.
class Image : public Graphic {
    ENG_COMPONENT(Image)
public:
    std::string shape = "Rect";
    float cornerRadius = 24;  // canvas units, for "Rounded"
    std::string fillMethod = "None";
    int fillOrigin = 0;
    bool fillClockwise = true;

    void OnCreate() override;

    // Fill amount in 0..1; out-of-range and NaN values are clamped (NaN reads as 0).
    float fillAmount() const;
    void SetFillAmount(float amount);
    ImageShape Shape() const;
    FillMethod Fill() const;

    static void Describe(TypeBuilder<Image>& t);

private:
    float fill = 1;
};

}  // namespace eng::ui
