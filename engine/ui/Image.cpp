#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/ui/WidgetPath.h"

namespace eng::ui {
namespace {
constexpr const char* SHAPES[] = {"Rect", "Rounded", "Circle"};
constexpr const char* FILLS[] = {"None", "Horizontal", "Vertical", "Radial360"};

template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& value) {
    for (size_t i = 0; i < N; ++i)
        if (value == names[i]) return static_cast<int>(i);
    return -1;
}
}  // namespace

void Image::OnCreate() {
    if (IndexOf(SHAPES, shape) < 0)
        Log::Engine("ui", ObjectPath(Object()) + ": unknown image shape '" + shape + "', drawing a plain rect");
    if (IndexOf(FILLS, fillMethod) < 0)
        Log::Engine("ui", ObjectPath(Object()) + ": unknown fill method '" + fillMethod + "', drawing it unfilled");
}

namespace {
float Clamp01OrZero(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

// Clamped on read as well: a template writes the raw field.
float Image::fillAmount() const { return Clamp01OrZero(fill); }
void Image::SetFillAmount(float amount) { fill = Clamp01OrZero(amount); }

ImageShape Image::Shape() const { return static_cast<ImageShape>(std::max(0, IndexOf(SHAPES, shape))); }
FillMethod Image::Fill() const { return static_cast<FillMethod>(std::max(0, IndexOf(FILLS, fillMethod))); }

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

ENG_REGISTER_COMPONENT(eng::ui::Graphic, [](eng::TypeBuilder<eng::ui::Graphic>& t) {
    t.Field("color", &eng::ui::Graphic::color).Field("raycastTarget", &eng::ui::Graphic::raycastTarget);
});
ENG_REGISTER_COMPONENT(eng::ui::Image, [](eng::TypeBuilder<eng::ui::Image>& t) { eng::ui::Image::Describe(t); });
