#include "engine/render/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlProgram.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/TextFit.h"

namespace eng {

namespace {

const char* UI_VS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aExtra;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
flat out vec4 vExtra;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    vExtra = aExtra;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// extra.x is the kind: 0 a rounded box (shape = half size, corner radius, stroke width; extra.y the
// radial fill amount, extra.z its start angle, extra.w its direction), 1 a plain triangle, 2 a glyph's
// distance field (extra.z the edge softness, extra.w the edge threshold). Shape and extra are the same
// at every corner of a quad, so they are not interpolated.
// Compiled three times: for glyphs only (GLYPHS), for untextured boxes without a radial fill
// (BOXES), and for everything. A software rasteriser runs every branch of a shader for every
// pixel, so glyphs and plain panels, nearly all of the interface's pixels, pay for neither
// the other's code nor the texture read and the angle of a radial fill.
const char* UI_FS = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;
flat in vec4 vExtra;
uniform sampler2D uTex;
out vec4 fragColor;
const float TAU = 6.28318530718;
float GlyphCover() {
    // Glyph coordinates are in texels: the atlas may grow taller within a frame.
    float d = texture(uTex, vUv / vec2(textureSize(uTex, 0))).r;
    return smoothstep(vExtra.w - vExtra.z, vExtra.w + vExtra.z, d);
}
float BoxCover() {
    vec2 q = abs(vLocal) - vShape.xy + vShape.z;
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    float cover = 1.0 - smoothstep(-0.6, 0.6, dist);
    if (vShape.w > 0.0) cover *= smoothstep(-0.6, 0.6, dist + vShape.w);
    return cover;
}
void main() {
    vec4 c = vColor;
#if defined(GLYPHS)
    c.a *= GlyphCover();
#elif defined(BOXES)
    c.a *= BoxCover();
#else
    int kind = int(vExtra.x + 0.5);
    if (kind == 2) {
        c.a *= GlyphCover();
    } else {
        c *= texture(uTex, vUv);
        if (kind == 0) {
            c.a *= BoxCover();
            if (vExtra.y < 1.0) {
                // Clockwise from twelve o'clock; local y points down the screen.
                float angle = (atan(vLocal.x, -vLocal.y) - vExtra.z) * vExtra.w;
                angle = mod(angle + 2.0 * TAU, TAU);
                if (angle > vExtra.y * TAU) discard;
            }
        }
    }
#endif
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

enum Kind : int { BOX = 0, PLAIN = 1, GLYPH = 2 };

// The compilations of the fragment shader (see UI_FS).
enum Variant : int { ANY_KIND = 0, GLYPHS_ONLY = 1, BOXES_ONLY = 2, VARIANT_COUNT = 3 };

// What the fragment shader makes of one quad's pixels: the two vectors every vertex of it carries.
struct QuadShape {
    glm::vec4 shape{0.0f};  // a box: half width, half height, corner radius, stroke (0: filled)
    glm::vec4 extra{0.0f};  // the kind, then for a box its radial fill, start angle and direction,
                            // for a glyph the edge's softness and the field's cut

    // A rounded box of half size `half`; `radial` < 1 fills that share of a turn from `startAngle`.
    static QuadShape Box(glm::vec2 half, float radius, float stroke, float radial, float startAngle,
                         float direction) {
        return {glm::vec4(half, radius, stroke), glm::vec4(BOX, radial, startAngle, direction)};
    }
    // A glyph of the distance-field atlas, cut at `threshold` with an edge `softness` wide.
    static QuadShape Glyph(float softness, float threshold) {
        return {glm::vec4(0.0f), glm::vec4(GLYPH, 2.0f, softness, threshold)};
    }
};

// Two opposite corners of a rectangle: top-left and bottom-right.
struct Corners {
    glm::vec2 min;
    glm::vec2 max;
};

struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;
    glm::vec4 shape;
    glm::vec4 extra;
};

struct Command {
    GLuint texture;
    Variant variant;
    GLint first;
    GLsizei count;
    bool clipped;
    PixelRect clip;
};

struct Texture {
    std::unique_ptr<GlTexture> gl;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // kept to fill it again after a lost context
};

// Gives `texture` its pixels and a smooth, clamped sampling.
void FillTexture(GLuint texture, GLint format, int width, int height, GLenum layout, const uint8_t* pixels,
                 GLint filter) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, layout, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

struct UiPainter::Impl {
    const FontSet* fonts = nullptr;
    GlProgram programs[VARIANT_COUNT];
    GLint projLocs[VARIANT_COUNT] = {-1, -1, -1};
    GlVertexArray vao;
    GlBuffer vbo;
    size_t capacity = 0;
    GlTexture white;
    GlTexture atlasTexture;
    uint64_t atlasVersion = 0;
    GlyphAtlas atlas;
    std::unordered_map<TextureId, Texture> textures;
    TextureId nextTexture = 1;
    std::vector<UiVertex> vertices;
    std::vector<Command> commands;
    std::vector<PixelRect> clips;
    std::vector<PlacedGlyph> glyphScratch;
    std::vector<float> lineScratch;
    glm::ivec2 viewport{0};

    // The programs, the vertex layout and the two built-in textures: what Create makes and a
    // rebuild makes again.
    bool BuildGpuState(std::string& error);

    GLuint GlName(TextureId id) const {
        if (id == WHITE_TEXTURE) return white.id;
        const auto it = textures.find(id);
        return it == textures.end() ? white.id : it->second.gl->id;
    }

    // Adds `n` vertices to the batch, starting a new command when the texture, the shader or the
    // clip changes.
    void Emit(GLuint texture, Variant variant, const UiVertex* v, int n) {
        const bool clipped = !clips.empty();
        const PixelRect clip = clipped ? clips.back() : PixelRect{};
        if (commands.empty() || commands.back().texture != texture || commands.back().variant != variant ||
            commands.back().clipped != clipped ||
            (clipped && (commands.back().clip.x != clip.x || commands.back().clip.y != clip.y ||
                         commands.back().clip.w != clip.w || commands.back().clip.h != clip.h)))
            commands.push_back({texture, variant, static_cast<GLint>(vertices.size()), 0, clipped, clip});
        vertices.insert(vertices.end(), v, v + n);
        commands.back().count += n;
    }

    // A quad over `at` in pixels, textured from `uv`; its shape is measured from `localCenter`.
    void Quad(GLuint texture, Variant variant, const Corners& at, const Corners& uv, const glm::vec4& color,
              glm::vec2 localCenter, const QuadShape& look) {
        const glm::vec2 p0 = at.min, p1 = at.max, uv0 = uv.min, uv1 = uv.max;
        const glm::vec4 &shape = look.shape, &extra = look.extra;
        const UiVertex a{p0, uv0, color, p0 - localCenter, shape, extra};
        const UiVertex b{{p1.x, p0.y}, {uv1.x, uv0.y}, color, glm::vec2(p1.x, p0.y) - localCenter,
                         shape,        extra};
        const UiVertex c{p1, uv1, color, p1 - localCenter, shape, extra};
        const UiVertex d{{p0.x, p1.y}, {uv0.x, uv1.y}, color, glm::vec2(p0.x, p1.y) - localCenter,
                         shape,        extra};
        const UiVertex six[6] = {a, b, c, a, c, d};
        Emit(texture, variant, six, 6);
    }

    void Box(GLuint texture, const PixelRect& r, float radius, float stroke, const glm::vec4& color,
             const PaintFill& fill) {
        if (r.w <= 0.0f || r.h <= 0.0f) return;
        const glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
        radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
        const float amount = std::clamp(fill.amount, 0.0f, 1.0f);
        glm::vec2 p0{r.x, r.y}, p1{r.x + r.w, r.y + r.h};
        glm::vec2 uv0{0.0f}, uv1{1.0f};
        float radial = 2.0f;
        const float direction = fill.clockwise ? 1.0f : -1.0f;
        switch (fill.method) {
            case PaintFillMethod::Full:
                break;
            case PaintFillMethod::Radial360:
                if (amount <= 0.0f) return;
                radial = amount;
                break;
            case PaintFillMethod::Horizontal:
                if (amount <= 0.0f) return;
                if (fill.fromEnd) {
                    p0.x = p1.x - r.w * amount;
                    uv0.x = 1.0f - amount;
                } else {
                    p1.x = p0.x + r.w * amount;
                    uv1.x = amount;
                }
                break;
            case PaintFillMethod::Vertical:
                if (amount <= 0.0f) return;
                if (fill.fromEnd) {
                    p1.y = p0.y + r.h * amount;
                    uv1.y = amount;
                } else {
                    p0.y = p1.y - r.h * amount;
                    uv0.y = 1.0f - amount;
                }
                break;
        }
        // The shape is measured from the full rectangle, so a partly filled bar keeps its end caps.
        const Variant variant = texture == white.id && radial >= 1.0f ? BOXES_ONLY : ANY_KIND;
        Quad(texture, variant, {p0, p1}, {uv0, uv1}, color, r.Center(),
             QuadShape::Box(half, radius, stroke, radial, fill.startAngle, direction));
    }

    void UploadAtlas() {
        if (atlasVersion == atlas.Version()) return;
        atlasVersion = atlas.Version();
        glBindTexture(GL_TEXTURE_2D, atlasTexture.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width(), atlas.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.Pixels().data());
    }

    // One pass of a text: every glyph from `origin`, cut at the field value `threshold`.
    void GlyphPass(const Font& font, float size, glm::vec2 origin, const glm::vec4& color, float threshold) {
        const float scale = size / Font::SDF_SIZE;
        // Field change across one screen pixel, so the edge stays about a pixel soft at any size.
        const float soft = std::min(0.25f, 0.6f * Font::SDF_UNITS_PER_PIXEL / scale);
        // The field falls by SDF_UNITS_PER_PIXEL a texel away from the glyph's box, so texels
        // farther out than the cut's reach (plus one for the filter and a half for rounding) are
        // all thrown away: the quad leaves them out instead of shading them to nothing.
        const float reach = (Font::SDF_EDGE - (threshold - soft)) / Font::SDF_UNITS_PER_PIXEL;
        const float inset = std::max(0.0f, static_cast<float>(Font::SDF_PADDING) - 1.5f - reach);
        for (const PlacedGlyph& pg : glyphScratch) {
            const AtlasGlyph& g = atlas.Get(pg.font ? *pg.font : font, pg.codepoint);
            if (g.size.x <= 0.0f) continue;
            const glm::vec2 p0 = origin + pg.pen + (g.offset + inset) * scale;
            const glm::vec2 p1 = p0 + (g.size - 2.0f * inset) * scale;
            Quad(atlasTexture.id, GLYPHS_ONLY, {p0, p1}, {g.texMin + inset, g.texMax - inset}, color, p0,
                 QuadShape::Glyph(soft, threshold));
        }
    }

    void Text(std::string_view utf8, const PixelRect& box, const PaintTextStyle& style) {
        const Font& font = style.font ? *style.font : *fonts->regular;
        glyphScratch.clear();
        lineScratch.clear();
        font.Layout(utf8, style.size, glyphScratch, &lineScratch);
        if (glyphScratch.empty()) return;
        const float lineHeight = font.LineHeight(style.size);
        const float total = lineHeight * static_cast<float>(lineScratch.size());
        // Lines are laid out left-aligned; move each glyph by its own line's alignment offset.
        for (PlacedGlyph& pg : glyphScratch) {
            const auto line =
                static_cast<size_t>(std::max(0.0f, std::floor((pg.pen.y - 0.001f) / lineHeight)));
            const float width = lineScratch[std::min(line, lineScratch.size() - 1)];
            if (style.align == PaintHAlign::Center)
                pg.pen.x += (box.w - width) * 0.5f;
            else if (style.align == PaintHAlign::Right)
                pg.pen.x += box.w - width;
        }
        glm::vec2 origin{box.x, box.y};
        if (style.valign == PaintVAlign::Middle)
            origin.y += (box.h - total) * 0.5f;
        else if (style.valign == PaintVAlign::Bottom)
            origin.y += box.h - total;
        origin = glm::round(origin);
        const float scale = style.size / Font::SDF_SIZE;
        const float maxReach = static_cast<float>(Font::SDF_PADDING) * 0.9f * scale;
        const float outline = std::min(style.outline, maxReach);
        const float outlineThreshold = Font::SDF_EDGE - outline * Font::SDF_UNITS_PER_PIXEL / scale;
        if (style.shadowColor.a > 0.0f)
            GlyphPass(font, style.size, origin + style.shadowOffset, style.shadowColor,
                      outline > 0.0f ? outlineThreshold : Font::SDF_EDGE);
        if (outline > 0.0f && style.outlineColor.a > 0.0f)
            GlyphPass(font, style.size, origin, style.outlineColor, outlineThreshold);
        GlyphPass(font, style.size, origin, style.color, Font::SDF_EDGE);
    }
};

UiPainter::UiPainter(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
UiPainter::~UiPainter() = default;

std::unique_ptr<UiPainter> UiPainter::Create(const FontSet& fonts, std::string& error) {
    if (!fonts.regular || !fonts.bold) {
        error = "the interface needs both the regular and the bold font";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->fonts = &fonts;
    if (!impl->BuildGpuState(error)) return nullptr;
    return std::unique_ptr<UiPainter>(new UiPainter(std::move(impl)));
}

bool UiPainter::Impl::BuildGpuState(std::string& error) {
    const char* names[VARIANT_COUNT] = {"ui", "ui glyphs", "ui boxes"};
    const char* defines[VARIANT_COUNT] = {"", "#define GLYPHS 1\n", "#define BOXES 1\n"};
    for (int i = 0; i < VARIANT_COUNT; ++i) {
        GlProgram& program = programs[i];
        if (!program.Build(names[i], UI_VS, (std::string(defines[i]) + UI_FS).c_str(), error)) return false;
        projLocs[i] = program.Uniform("uProj");
        program.Use();
        glUniform1i(program.Uniform("uTex"), 0);
    }

    glBindVertexArray(vao.id);
    glBindBuffer(GL_ARRAY_BUFFER, vbo.id);
    const auto attrib = [](GLuint index, GLint n, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(offset));
    };
    attrib(0, 2, offsetof(UiVertex, pos));
    attrib(1, 2, offsetof(UiVertex, uv));
    attrib(2, 4, offsetof(UiVertex, color));
    attrib(3, 2, offsetof(UiVertex, local));
    attrib(4, 4, offsetof(UiVertex, shape));
    attrib(5, 4, offsetof(UiVertex, extra));
    glBindVertexArray(0);

    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    FillTexture(white.id, GL_RGBA8, 1, 1, GL_RGBA, whitePixel, GL_NEAREST);
    // The glyphs go up on the next text drawn.
    atlasVersion = 0;
    FillTexture(atlasTexture.id, GL_R8, 1, 1, GL_RED, whitePixel, GL_LINEAR);
    return true;
}

bool UiPainter::Rebuild(bool contextLost, std::string& error) {
    Impl& m = *impl;
    if (contextLost)
        for (GlProgram& p : m.programs) p.Forget();
    m.vao.Renew(contextLost);
    m.vbo.Renew(contextLost);
    m.capacity = 0;
    m.white.Renew(contextLost);
    m.atlasTexture.Renew(contextLost);
    if (!m.BuildGpuState(error)) return false;
    for (auto& [id, texture] : m.textures) {
        texture.gl->Renew(contextLost);
        FillTexture(texture.gl->id, GL_RGBA8, texture.width, texture.height, GL_RGBA, texture.rgba.data(),
                    GL_LINEAR);
    }
    return true;
}

TextureId UiPainter::CreateTexture(int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return WHITE_TEXTURE;
    Texture t;
    t.gl = std::make_unique<GlTexture>();
    t.width = width;
    t.height = height;
    t.rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    FillTexture(t.gl->id, GL_RGBA8, width, height, GL_RGBA, rgba, GL_LINEAR);
    const TextureId id = impl->nextTexture++;
    impl->textures.emplace(id, std::move(t));
    return id;
}

void UiPainter::ReleaseTexture(TextureId id) {
    impl->textures.erase(id);
}

void UiPainter::Begin(glm::ivec2 viewport) {
    impl->viewport = viewport;
    impl->vertices.clear();
    impl->commands.clear();
    impl->clips.clear();
}

void UiPainter::FillRect(const PixelRect& r, const glm::vec4& color) {
    impl->Box(impl->white.id, r, 0.0f, 0.0f, color, {});
}

void UiPainter::FillRoundedRect(const PixelRect& r, float radius, const glm::vec4& color) {
    impl->Box(impl->white.id, r, radius, 0.0f, color, {});
}

void UiPainter::StrokeRoundedRect(const PixelRect& r, float radius, float width, const glm::vec4& color) {
    if (width > 0.0f) impl->Box(impl->white.id, r, radius, width, color, {});
}

void UiPainter::FillCircle(glm::vec2 center, float radius, const glm::vec4& color) {
    impl->Box(impl->white.id, {center.x - radius, center.y - radius, radius * 2.0f, radius * 2.0f}, radius,
              0.0f, color, {});
}

void UiPainter::FillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, const glm::vec4& color) {
    const glm::vec4 shape{0.0f}, extra{PLAIN, 2.0f, 0.0f, 0.0f};
    const UiVertex v[3] = {{a, glm::vec2(0.5f), color, glm::vec2(0.0f), shape, extra},
                           {b, glm::vec2(0.5f), color, glm::vec2(0.0f), shape, extra},
                           {c, glm::vec2(0.5f), color, glm::vec2(0.0f), shape, extra}};
    impl->Emit(impl->white.id, ANY_KIND, v, 3);
}

void UiPainter::DrawImage(TextureId texture, const PixelRect& r, const glm::vec4& tint, const PaintFill& fill,
                          float cornerRadius) {
    impl->Box(impl->GlName(texture), r, cornerRadius, 0.0f, tint, fill);
}

void UiPainter::DrawText(std::string_view utf8, const PixelRect& box, const PaintTextStyle& style) {
    impl->Text(utf8, box, style);
}

void UiPainter::DrawWorldLabels(const CameraView& camera, std::span<const WorldLabel> labels,
                                const PaintTextStyle& style) {
    const glm::vec2 view{static_cast<float>(impl->viewport.x), static_cast<float>(impl->viewport.y)};
    if (view.x <= 0.0f || view.y <= 0.0f) return;
    PaintTextStyle s = style;
    s.font = impl->fonts->bold.get();
    s.align = PaintHAlign::Center;
    s.valign = PaintVAlign::Bottom;
    for (const WorldLabel& label : labels) {
        const auto at = WorldToScreen(camera, view, label.position);
        if (!at || at->z >= camera.farPlane) continue;
        s.size = label.size;
        s.color = label.color;
        constexpr float HALF_WIDTH = 400.0f;
        const PixelRect box{at->x - HALF_WIDTH, at->y - label.size * 2.0f, HALF_WIDTH * 2.0f,
                            label.size * 2.0f};
        if (label.box.x > 0.0f) {
            const FittedText fitted = FitText(*s.font, label.text, label.box, label.size, label.minSize, 1);
            s.size = fitted.size;
            impl->Text(fitted.text, box, s);
        } else {
            impl->Text(label.text, box, s);
        }
    }
}

void UiPainter::PushClip(const PixelRect& r) {
    impl->clips.push_back(impl->clips.empty() ? r : Intersect(impl->clips.back(), r));
}

void UiPainter::PopClip() {
    if (!impl->clips.empty()) impl->clips.pop_back();
}

void UiPainter::End() {
    Impl& m = *impl;
    if (m.commands.empty() || m.viewport.x <= 0 || m.viewport.y <= 0) return;
    m.UploadAtlas();
    glViewport(0, 0, m.viewport.x, m.viewport.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::mat4 proj =
        glm::ortho(0.0f, static_cast<float>(m.viewport.x), static_cast<float>(m.viewport.y), 0.0f);
    bool projSet[VARIANT_COUNT] = {};
    int current = -1;
    glBindVertexArray(m.vao.id);
    StreamBuffer(GL_ARRAY_BUFFER, m.vbo.id, m.vertices.data(), m.vertices.size() * sizeof(UiVertex),
                 m.capacity);
    glActiveTexture(GL_TEXTURE0);
    for (const Command& c : m.commands) {
        if (c.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // GL's scissor box counts rows from the bottom.
            glScissor(
                static_cast<GLint>(std::floor(c.clip.x)),
                static_cast<GLint>(std::floor(static_cast<float>(m.viewport.y) - (c.clip.y + c.clip.h))),
                static_cast<GLsizei>(std::ceil(c.clip.w)), static_cast<GLsizei>(std::ceil(c.clip.h)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (c.variant != current) {
            current = c.variant;
            m.programs[current].Use();
            if (!projSet[current]) {
                projSet[current] = true;
                glUniformMatrix4fv(m.projLocs[current], 1, GL_FALSE, glm::value_ptr(proj));
            }
        }
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glDrawArrays(GL_TRIANGLES, c.first, c.count);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

const FontSet& UiPainter::Fonts() const {
    return *impl->fonts;
}

}  // namespace eng
