/*
 * Keeps a raw number and shows it by moving the anchors of a fill and a handle. Reads go through
 * Clamped, so a raw value outside the range does not reach the caller. A drag turns the pointer's
 * x into a value and calls the bound operation when the value read back has changed.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

void Slider::OnEnable() {
    ShowValue();
}

float Slider::Clamped(float v) const {
    float lo = std::min(minValue, maxValue);
    float hi = std::max(minValue, maxValue);
    if (std::isnan(v)) return lo;
    v = std::clamp(v, lo, hi);
    // Rounding can leave the range, hence the second clamp: with a maximum of 2.6, 2.6 rounds to 3
    // and comes back to 2.6.
    return wholeNumbers ? std::clamp(std::round(v), lo, hi) : v;
}

// Clamped on read as well: a template writes the raw field.
float Slider::value() const {
    return Clamped(raw);
}

void Slider::SetValue(float v) {
    raw = Clamped(v);
    ShowValue();
}

float Slider::normalizedValue() const {
    // Negative when the ends are swapped, and the quotient still works: from 10 to 0, a value of 8
    // gives -2 / -10 = 0.2.
    float span = maxValue - minValue;
    return span == 0 ? 0.0f : std::clamp((value() - minValue) / span, 0.0f, 1.0f);
}

void Slider::DragTo(Vec2 at) {
    ScreenRect r = ComputeLayout(Object()).Screen();
    if (r.size.x <= 0) return;
    float t = std::clamp((at.x - r.min.x) / r.size.x, 0.0f, 1.0f);
    float before = value();
    SetValue(minValue + (maxValue - minValue) * t);
    // Compared after rounding, so a whole-number drag that stays nearest to 3 calls nothing.
    if (value() != before) CallBoundOp(*this, target, onValueChanged);
}

void Slider::ShowValue() {
    float n = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = n;
    }
    if (RectTransform* handle = handleRect.Get()) handle->anchorMin.x = handle->anchorMax.x = n;
}

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Base("Selectable")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::raw)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("target", &Slider::target)
        .Field("onValueChanged", &Slider::onValueChanged);
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::Slider,
                       [](eng::TypeBuilder<eng::ui::Slider>& t) { eng::ui::Slider::Describe(t); });
