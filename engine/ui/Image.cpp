/*
 * Keeps an image's fill amount within 0 to 1 and registers the image types for reflection. The
 * setter and the getter share one clamp, while reflection writes the private field directly. The
 * base Graphic component and both enums are registered here as well.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"

namespace eng::ui {
namespace {
float Clamp01OrZero(float v) {
    // NaN needs its own test, since std::clamp would return it unchanged. An amount of 1.5 becomes
    // 1 and -0.2 becomes 0.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

// Clamped on read as well: a template writes the raw field.
float Image::fillAmount() const {
    return Clamp01OrZero(fill);
}
void Image::SetFillAmount(float amount) {
    fill = Clamp01OrZero(amount);
}

// A static member, because the registration lambda outside the class cannot reach the private fill
// field.
void Image::Describe(TypeBuilder<Image>& t) {
    t.Base("Graphic")
        .Field("shape", &Image::shape)
        .Field("cornerRadius", &Image::cornerRadius)
        .Field("fillAmount", &Image::fill)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise);
}

}  // namespace eng::ui

// An enumerator added to the header needs an entry here to be usable by name.
ENG_REGISTER_ENUM(eng::ui::ImageShape, {{"Rect", eng::ui::ImageShape::Rect},
                                        {"Rounded", eng::ui::ImageShape::Rounded},
                                        {"Circle", eng::ui::ImageShape::Circle},
                                        {"Triangle", eng::ui::ImageShape::Triangle}});
ENG_REGISTER_ENUM(eng::ui::FillMethod, {{"None", eng::ui::FillMethod::None},
                                        {"Horizontal", eng::ui::FillMethod::Horizontal},
                                        {"Vertical", eng::ui::FillMethod::Vertical},
                                        {"Radial360", eng::ui::FillMethod::Radial360}});
ENG_REGISTER_COMPONENT(eng::ui::Graphic, [](eng::TypeBuilder<eng::ui::Graphic>& t) {
    t.Field("color", &eng::ui::Graphic::color).Field("raycastTarget", &eng::ui::Graphic::raycastTarget);
});
ENG_REGISTER_COMPONENT(eng::ui::Image,
                       [](eng::TypeBuilder<eng::ui::Image>& t) { eng::ui::Image::Describe(t); });
