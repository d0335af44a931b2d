#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/CameraView.h"
#include "engine/render/RenderFrame.h"
#include "engine/ui/Font.h"

namespace eng {

// Screen rectangle in pixels, origin top-left, y down.
struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    glm::vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

// How much of an image shows: Radial360 sweeps from `startAngle` (radians clockwise from twelve
// o'clock) in the given direction; Horizontal grows from the left (from the right when
// `fromEnd`); Vertical grows from the bottom (from the top when `fromEnd`).
enum class PaintFillMethod { Full, Radial360, Horizontal, Vertical };

struct PaintFill {
    PaintFillMethod method = PaintFillMethod::Full;
    float amount = 1.0f;
    bool fromEnd = false;
    float startAngle = 0.0f;
    bool clockwise = true;
};

enum class PaintHAlign { Left, Center, Right };
enum class PaintVAlign { Top, Middle, Bottom };

struct PaintTextStyle {
    const Font* font = nullptr;  // null: the painter's regular face
    float size = 32.0f;          // pixels
    glm::vec4 color{1.0f};
    PaintHAlign align = PaintHAlign::Left;
    PaintVAlign valign = PaintVAlign::Top;
    float outline = 2.0f;  // pixels of dark rim; 0 for none
    glm::vec4 outlineColor{0.05f, 0.05f, 0.1f, 0.85f};
    glm::vec2 shadowOffset{0.0f, 2.0f};
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.35f};  // alpha 0 for none
};

// Names a texture made by the painter; 0 is plain white, so an image without a texture is a
// coloured shape.
using TextureId = uint32_t;
constexpr TextureId WHITE_TEXTURE = 0;

// Batched 2D drawing for the interface, in drawable pixels over the whole viewport. Shapes have
// smooth edges. Needs the window's GL context current for its whole life.
class UiPainter {
public:
    static std::unique_ptr<UiPainter> Create(const FontSet& fonts, std::string& error);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    TextureId CreateTexture(int width, int height, const uint8_t* rgba);
    void ReleaseTexture(TextureId id);

    // Drawing happens between Begin and End, in call order.
    void Begin(glm::ivec2 viewport);
    void FillRect(const PixelRect& r, const glm::vec4& color);
    void FillRoundedRect(const PixelRect& r, float radius, const glm::vec4& color);
    void StrokeRoundedRect(const PixelRect& r, float radius, float width, const glm::vec4& color);
    void FillCircle(glm::vec2 center, float radius, const glm::vec4& color);
    void FillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, const glm::vec4& color);
    void DrawImage(TextureId texture, const PixelRect& r, const glm::vec4& tint, const PaintFill& fill = {},
                   float cornerRadius = 0.0f);
    // Text aligned inside `box` by the style's alignment.
    void DrawText(std::string_view utf8, const PixelRect& box, const PaintTextStyle& style);
    // Labels at their world points, in the bold face with the style's outline and shadow.
    void DrawWorldLabels(const CameraView& camera, std::span<const WorldLabel> labels,
                         const PaintTextStyle& style);
    // Later drawing is cut to `r` until the matching PopClip.
    void PushClip(const PixelRect& r);
    void PopClip();
    void End();

    const FontSet& Fonts() const;

    // Makes every GL object again (programs, buffers, the glyph atlas and each texture, from the
    // pixels kept) in the current context; with `contextLost` the old ones are only let go.
    bool Rebuild(bool contextLost, std::string& error);

private:
    struct Impl;
    explicit UiPainter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace eng
