// The effect batch: ground marks (blob shadows, skid marks) and sprites as quads of one vertex
// list, drawn with the see-through meshes in the translucent pass.
#include <algorithm>
#include <cmath>
#include <span>

#include <glm/ext/scalar_constants.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlRendererImpl.h"
#include "engine/render/GlShaders.h"

namespace eng {

namespace {

using shaders::DISC;
using shaders::RIBBON;
using shaders::SHADOW;
using shaders::SOFT;
using shaders::SQUARE;

// Ground marks sit this far above the surface they were laid on, with a depth offset on top.
constexpr float GROUND_LIFT = 0.02f;

// True when every corner lies outside one plane of the view by more than a float's doubt: such a
// quad puts no pixel on screen, while each of its triangles still costs the rasteriser its set-up.
bool QuadOutside(const glm::vec4 (&planes)[6], const glm::vec3 (&p)[4]) {
    constexpr float MARGIN = 0.01f;
    for (const glm::vec4& plane : planes) {
        const glm::vec3 n(plane);
        if (glm::dot(n, p[0]) + plane.w < -MARGIN && glm::dot(n, p[1]) + plane.w < -MARGIN &&
            glm::dot(n, p[2]) + plane.w < -MARGIN && glm::dot(n, p[3]) + plane.w < -MARGIN)
            return true;
    }
    return false;
}

void Quad(std::vector<EffectVertex>& out, const glm::vec3 (&p)[4], const glm::vec4 (&c)[4],
          const glm::vec2 (&uv)[4], float shape) {
    constexpr int ORDER[6] = {0, 1, 2, 0, 2, 3};
    for (int i : ORDER) out.push_back({p[i], c[i], glm::vec3(uv[i], shape)});
}

// A blob shadow's corners around `c`, as a fan: an octagon just round its disc, which leaves out
// the square's corners that the shadow's shape would throw away pixel by pixel.
void ShadowFan(std::vector<EffectVertex>& out, const glm::vec3& c, float r, const glm::vec4& color) {
    constexpr int CORNERS = 8;
    // Each side touches the disc at its middle; a little over, so that no covered pixel of the
    // disc falls outside by rounding.
    const float reach = 1.001f / std::cos(glm::pi<float>() / CORNERS);
    glm::vec2 uv[CORNERS];
    for (int k = 0; k < CORNERS; ++k) {
        // Round the same way as the square's corners go, from (-1, -1).
        const float a = glm::pi<float>() * (1.125f - 0.25f * static_cast<float>(k));
        uv[k] = glm::vec2(std::cos(a), std::sin(a)) * reach;
    }
    for (int k = 1; k + 1 < CORNERS; ++k)
        for (const int i : {0, k, k + 1})
            out.push_back({c + glm::vec3(uv[i].x * r, 0.0f, uv[i].y * r), color, glm::vec3(uv[i], SHADOW)});
}

}  // namespace

// Marks wholly outside the view are left out: the skid marks of a match lie all over the arena.
void GlRenderer::Impl::BuildGroundMarks(const RenderFrame& frame, const glm::vec4 (&planes)[6]) {
    for (const BlobShadow& s : frame.shadows) {
        const glm::vec3 c = s.position + glm::vec3(0.0f, GROUND_LIFT, 0.0f);
        const float r = s.radius;
        if (SphereOutside(planes, c, r * 1.415f)) continue;  // the square's corners
        const glm::vec4 col{0.02f, 0.02f, 0.06f,
                            std::clamp(s.strength * frame.environment.shadowStrength, 0.0f, 1.0f)};
        ShadowFan(effectVerts, c, r, col);
    }
    for (const Ribbon& rb : frame.ribbons) {
        const std::span<const glm::vec3> points = frame.PointsOf(rb);
        const size_t n = points.size();
        if (n < 2) continue;
        glm::vec3 side{0.0f};
        glm::vec3 prevL{0.0f}, prevR{0.0f};
        glm::vec4 prevColor{0.0f};
        for (size_t i = 0; i < n; ++i) {
            const glm::vec3 tangent = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
            const glm::vec3 s = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), tangent);
            if (glm::dot(s, s) > 1e-10f) side = glm::normalize(s) * (rb.width * 0.5f);
            const glm::vec3 p = points[i] + glm::vec3(0.0f, GROUND_LIFT, 0.0f);
            const glm::vec3 l = p - side, r = p + side;
            const glm::vec4 color =
                glm::mix(rb.tailColor, rb.headColor, static_cast<float>(i) / static_cast<float>(n - 1));
            if (i > 0 && glm::dot(side, side) > 0.0f && !QuadOutside(planes, {prevL, l, r, prevR})) {
                const glm::vec4 c0 = prevColor, c1 = color;
                Quad(effectVerts, {prevL, l, r, prevR}, {c0, c1, c1, c0}, {{0, -1}, {0, -1}, {0, 1}, {0, 1}},
                     RIBBON);
            }
            prevL = l;
            prevR = r;
            prevColor = color;
        }
    }
}

void GlRenderer::Impl::BuildParticles(const RenderFrame& frame, const glm::vec4 (&planes)[6]) {
    const glm::vec3 right = frame.camera.Right(), up = frame.camera.Up();
    for (const Sprite& p : frame.sprites) {
        // Half of a match's smoke and sparks is off screen at any time.
        if (SphereOutside(planes, p.position, p.size * 0.71f)) continue;
        const float a = glm::radians(p.rotation);
        const float h = p.size * 0.5f;
        const glm::vec3 rx = (std::cos(a) * right + std::sin(a) * up) * h;
        const glm::vec3 ry = (-std::sin(a) * right + std::cos(a) * up) * h;
        const float shape = p.shape == SpriteShape::Soft   ? SOFT
                            : p.shape == SpriteShape::Disc ? DISC
                                                           : SQUARE;
        Quad(effectVerts,
             {p.position - rx - ry, p.position - rx + ry, p.position + rx + ry, p.position + rx - ry},
             {p.color, p.color, p.color, p.color}, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, shape);
    }
}

void GlRenderer::Impl::UseEffects(size_t first, size_t count) {
    bool fogged = false;
    const float start2 = env->fogStart * env->fogStart;
    for (size_t i = first; i < first + count && !fogged; ++i) {
        const glm::vec3 d = effectVerts[i].pos - camPos;
        fogged = glm::dot(d, d) > start2;
    }
    const GlProgram& p = effects[fogged ? 1 : 0];
    p.Use();
    const glm::vec2 fog{env->fogStart, env->fogEnd};
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(p.Uniform("uCamPos"), 1, glm::value_ptr(camPos));
    glUniform3fv(p.Uniform("uFogColor"), 1, glm::value_ptr(env->fogColor));
    glUniform2fv(p.Uniform("uFog"), 1, glm::value_ptr(fog));
    glBindVertexArray(effectVao.id);
}

// Ground marks, see-through meshes far to near, then sprites.
void GlRenderer::Impl::DrawTranslucentPass(const RenderFrame& frame) {
    const glm::vec4(&planes)[6] = view.planes;
    effectVerts.clear();
    BuildGroundMarks(frame, planes);
    const auto groundCount = static_cast<GLsizei>(effectVerts.size());
    BuildParticles(frame, planes);
    const auto spriteCount = static_cast<GLsizei>(effectVerts.size()) - groundCount;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LESS);
    if (!effectVerts.empty()) {
        StreamBuffer(GL_ARRAY_BUFFER, effectVbo.id, effectVerts.data(),
                     effectVerts.size() * sizeof(EffectVertex), effectCapacity);
    }
    if (groundCount > 0) {
        UseEffects(0, static_cast<size_t>(groundCount));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        glDrawArrays(GL_TRIANGLES, 0, groundCount);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (!transparentDraws.empty()) {
        glEnable(GL_CULL_FACE);
        current = nullptr;
        DrawMeshes(transparentDraws);
        glDisable(GL_CULL_FACE);
    }
    if (spriteCount > 0) {
        UseEffects(static_cast<size_t>(groundCount), static_cast<size_t>(spriteCount));
        glDrawArrays(GL_TRIANGLES, groundCount, spriteCount);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace eng
