/*
 * Walks the live UI tree once per call and turns each node's image, text and caret into calls on
 * the batched painter, holding no state of its own between calls. Each node's rectangle is first
 * flipped into the painter's top-left pixel space, then shifted if a held button owns the node,
 * and everything drawn for that node uses the shifted rectangle. Small helpers translate the
 * component settings into the painter's fill and text styles. The painter batches in call order,
 * so nodes visited later cover earlier ones.
 */
#include "engine/render/UiPainterWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace eng {

namespace {

constexpr float PRESSED_SHADE = 0.78f;  // a held button darkens to this share of its colour
constexpr float PRESSED_SINK = 4.0f;    // and sinks this many canvas units
constexpr float HALF_PI = 1.5707963f;

glm::vec4 Rgba(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// Radial fill origins in the interface's numbering: bottom, right, top, left.
constexpr float RADIAL_START[4] = {2 * HALF_PI, HALF_PI, 0.0f, 3 * HALF_PI};

PaintFill FillOf(const ui::Image& image) {
    PaintFill f;
    f.amount = image.fillAmount();
    const int origin = image.fillOrigin;
    switch (image.fillMethod) {
        case ui::FillMethod::None:
            f.method = PaintFillMethod::Full;
            break;
        case ui::FillMethod::Horizontal:
            f.method = PaintFillMethod::Horizontal;
            f.fromEnd = origin == 1;
            break;
        case ui::FillMethod::Vertical:
            f.method = PaintFillMethod::Vertical;
            f.fromEnd = origin == 1;
            break;
        case ui::FillMethod::Radial360:
            f.method = PaintFillMethod::Radial360;
            // The clamp keeps an out-of-range origin inside the four-entry table: 7 reads entry 3,
            // and -1 reads entry 0, which is half a turn from twelve o'clock.
            f.startAngle = RADIAL_START[std::clamp(origin, 0, 3)];
            f.clockwise = image.fillClockwise;
            break;
    }
    return f;
}

PaintTextStyle StyleOf(const ui::Text& text, const UiPainter& painter, float scale) {
    PaintTextStyle s;
    s.font = text.bold ? painter.Fonts().bold.get() : painter.Fonts().regular.get();
    // A font size of zero or below counts as 1, so the size stays positive for a positive scale.
    s.size = static_cast<float>(std::max(text.fontSize, 1)) * scale;
    s.color = Rgba(text.color);
    const ui::TextAlignH h = text.AlignH();
    const ui::TextAlignV v = text.AlignV();
    s.align = h == ui::TextAlignH::Left     ? PaintHAlign::Left
              : h == ui::TextAlignH::Center ? PaintHAlign::Center
                                            : PaintHAlign::Right;
    s.valign = v == ui::TextAlignV::Upper    ? PaintVAlign::Top
               : v == ui::TextAlignV::Middle ? PaintVAlign::Middle
                                             : PaintVAlign::Bottom;
    // Light text gets a thin dark rim and shadow to read over the scene; dark text sits on panels.
    const float luma = 0.3f * text.color.r + 0.59f * text.color.g + 0.11f * text.color.b;
    // White scores 1.0 and pure green 0.59, so both get the rim; pure red scores 0.3 and does not.
    if (luma > 0.5f) {
        s.outline = std::max(1.0f, 2.0f * scale);
        // Scaling the style's default alpha makes the rim fade with the text: at text alpha 0.5 it
        // drops from 0.85 to 0.425.
        s.outlineColor.a *= text.color.a;
        s.shadowOffset = {0.0f, 3.0f * scale};
        s.shadowColor.a *= text.color.a;
    } else {
        // Both need clearing because a fresh PaintTextStyle starts with an outline and a visible
        // shadow.
        s.outline = 0.0f;
        s.shadowColor.a = 0.0f;
    }
    return s;
}

// The widget (button, toggle...) that a press on this object goes to, when it is held down.
bool HeldDown(const GameObject& object) {
    // The nearest active selectable decides alone: if it is not a button, or not pressed, the
    // answer is false even when a button further up is held.
    for (const Transform* t = &object.GetTransform(); t; t = t->parent()) {
        for (const auto& c : t->Object().Components())
            if (const auto* sel = dynamic_cast<const ui::Selectable*>(c.get());
                sel && sel->IsActiveAndEnabled())
                return sel->IsPressed() && sel->IsInteractable() && dynamic_cast<const ui::Button*>(sel);
        // The canvas object's own components have been checked by now; its ancestors are not.
        if (t->Object().GetComponent<ui::Canvas>()) break;
    }
    return false;
}

}  // namespace

void PaintInterface(Engine& engine, UiPainter& painter, glm::ivec2 viewport) {
    const float screenH = static_cast<float>(viewport.y);
    const ui::UiSystem* uiSystem = engine.FindSystem<ui::UiSystem>();
    const ui::InputField* focused = uiSystem ? uiSystem->FocusedField() : nullptr;
    ui::VisitUi(engine, [&](const ui::UiNode& node) {
        const GameObject& object = *node.object;
        const float scale = node.layout.scale.y;
        // Layout rectangles count y up from the bottom. In a viewport 1080 high, a node at y 100
        // and 50 tall starts at 1080 - 100 - 50 = 930.
        PixelRect r{node.rect.min.x, screenH - node.rect.min.y - node.rect.size.y, node.rect.size.x,
                    node.rect.size.y};
        const bool held = HeldDown(object);
        if (held) r.y += PRESSED_SINK * scale;
        if (const auto* image = object.GetComponent<ui::Image>(); image && image->IsActiveAndEnabled()) {
            glm::vec4 color = Rgba(image->color);
            if (held) color = glm::vec4(glm::vec3(color) * PRESSED_SHADE, color.a);
            float radius = 0.0f;
            if (image->shape == ui::ImageShape::Rounded) radius = image->cornerRadius * scale;
            if (image->shape == ui::ImageShape::Circle) radius = std::min(r.w, r.h) * 0.5f;
            // A triangle has its base on the bottom edge and its tip at the top centre; it ignores
            // the fill settings.
            if (color.a > 0.0f && image->shape == ui::ImageShape::Triangle)
                painter.FillTriangle({r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w * 0.5f, r.y},
                                     color);
            else if (color.a > 0.0f)
                painter.DrawImage(WHITE_TEXTURE, r, color, FillOf(*image), radius);
        }
        if (const auto* text = object.GetComponent<ui::Text>(); text && text->IsActiveAndEnabled()) {
            PaintTextStyle style = StyleOf(*text, painter, scale);
            // The fitted size replaces the styled one, while rim and shadow keep the widths
            // StyleOf chose.
            const FittedText& fitted = text->Fitted(*style.font, {r.w, r.h}, scale);
            style.size = fitted.size;
            // Only the text is skipped here; an empty focused field still reaches the caret code
            // below.
            if (!fitted.text.empty() && style.color.a > 0.0f) painter.DrawText(fitted.text, r, style);
            // The caret of the field being typed into, blinking twice a second on unscaled time.
            if (focused && focused->textComponent.Get() == text &&
                std::fmod(engine.clock.unscaledTime, 1.0) < 0.5) {
                const glm::vec2 extent = fitted.extent;
                const float lineH = style.font->LineHeight(style.size);
                // The caret goes to the text's right end: centred text 80 wide in a 200 box puts
                // it at (200 + 80) / 2 = 140.
                float x = r.x;
                if (style.align == PaintHAlign::Center)
                    x += (r.w + extent.x) * 0.5f;
                else if (style.align == PaintHAlign::Right)
                    x += r.w;
                else
                    x += extent.x;
                float y = r.y;
                if (style.valign == PaintVAlign::Middle)
                    y += (r.h - lineH) * 0.5f;
                else if (style.valign == PaintVAlign::Bottom)
                    y += r.h - lineH;
                // Full alpha keeps the caret visible even when the text itself is transparent.
                const glm::vec4 caretColor{style.color.r, style.color.g, style.color.b, 1.0f};
                painter.FillRect(
                    {x + 2.0f * scale, y + lineH * 0.1f, std::max(2.0f, 3.0f * scale), lineH * 0.8f},
                    caretColor);
            }
        }
    });
}

}  // namespace eng
