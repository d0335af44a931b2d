// Lit meshes: their programs and the draw of one mesh, and the opaque pass that draws the solid ones.
#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "engine/render/GlRendererImpl.h"
#include "engine/render/GlShaders.h"

namespace eng {

bool LitProgram::Build(const char* name, bool patterned, bool fogged, std::string& error) {
    const std::string define =
        std::string(patterned ? "#define PATTERNED 1\n" : "") + (fogged ? "#define FOGGED 1\n" : "");
    const std::string vs = define + shaders::LIT_VS, fs = define + shaders::LIT_FS;
    if (!program.Build(name, vs.c_str(), fs.c_str(), error)) return false;
    const GlProgram& p = program;
    viewProj = p.Uniform("uViewProj");
    model = p.Uniform("uModel");
    normalMat = p.Uniform("uNormalMat");
    color = p.Uniform("uColor");
    color1 = p.Uniform("uColor1");
    color2 = p.Uniform("uColor2");
    pattern = p.Uniform("uPattern");
    patternBounds = p.Uniform("uPatternBounds");
    patternXform = p.Uniform("uPatternXform");
    emissive = p.Uniform("uEmissive");
    toSun = p.Uniform("uToSun");
    sunColor = p.Uniform("uSunColor");
    ambSky = p.Uniform("uAmbSky");
    ambGround = p.Uniform("uAmbGround");
    camPos = p.Uniform("uCamPos");
    fogColor = p.Uniform("uFogColor");
    fog = p.Uniform("uFog");
    return true;
}

void GlRenderer::Impl::UseLit(int patterned, int fogged) {
    const LitProgram& lp = lit[patterned][fogged];
    if (current == &lp) return;
    current = &lp;
    lp.program.Use();
    uint64_t& stamp = litFrame[patterned][fogged];
    if (stamp == frameNumber) return;
    stamp = frameNumber;
    glUniformMatrix4fv(lp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(lp.toSun, 1, glm::value_ptr(toSun));
    glUniform3fv(lp.sunColor, 1, glm::value_ptr(env->sunColor));
    glUniform3fv(lp.ambSky, 1, glm::value_ptr(env->ambientSky));
    glUniform3fv(lp.ambGround, 1, glm::value_ptr(env->ambientGround));
    glUniform3fv(lp.camPos, 1, glm::value_ptr(camPos));
    glUniform3fv(lp.fogColor, 1, glm::value_ptr(env->fogColor));
    glUniform2fv(lp.fog, 1, glm::value_ptr(fogScaleBias));
}

void GlRenderer::Impl::DrawMesh(const DrawItem& item) {
    const auto it = meshes.find(item.mesh);
    if (it == meshes.end()) return;
    const bool hasPattern = item.pattern.kind != PatternKind::None;
    // Wholly nearer than the fog starts, or all of it that is in view: no pixel of it has any.
    // The big track is far wider than the fog's start but seldom seen that far. The margin
    // keeps pixels whose distance rounds a little farther out of the fog.
    constexpr float FOG_MARGIN = 0.999f;
    const bool fogged =
        glm::distance(glm::vec3(item.model[3]), camPos) + item.radius > env->fogStart &&
        view.FarthestInView(item.model, it->second->bounds, camPos) >= env->fogStart * FOG_MARGIN;
    UseLit(hasPattern ? 1 : 0, fogged ? 1 : 0);
    const LitProgram& u = *current;
    const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform4fv(u.color, 1, glm::value_ptr(item.color));
    glUniform1f(u.emissive, item.emissive);
    const SurfacePattern& pat = item.pattern;
    if (hasPattern) {
        glUniform4fv(u.color1, 1, glm::value_ptr(pat.color1));
        glUniform4fv(u.color2, 1, glm::value_ptr(pat.color2));
        glUniform1i(u.pattern, static_cast<GLint>(pat.kind));
        glUniform4f(u.patternBounds, pat.boundsMin.x, pat.boundsMin.y, pat.boundsSize.x, pat.boundsSize.y);
        glUniform4f(u.patternXform, pat.tiling.x, pat.tiling.y, pat.offset.x, pat.offset.y);
    }
    glBindVertexArray(it->second->vao.id);
    glDrawElements(GL_TRIANGLES, it->second->count, GL_UNSIGNED_INT, nullptr);
}

void GlRenderer::Impl::BeginFrame(const RenderFrame& frame, glm::ivec2 viewport) {
    const Environment& e = frame.environment;
    const float aspect = static_cast<float>(viewport.x) / static_cast<float>(viewport.y);
    ++frameNumber;
    current = nullptr;
    viewProj = frame.camera.Projection(aspect) * frame.camera.View();
    toSun = glm::length(e.sunDirection) > 0.0f ? -glm::normalize(e.sunDirection) : glm::vec3(0, 1, 0);
    env = &e;
    camPos = frame.camera.position;
    const float fogRange = std::max(e.fogEnd - e.fogStart, 0.001f);
    fogScaleBias = {1.0f / fogRange, -e.fogStart / fogRange};
    view = ViewVolume::Of(viewProj);
}

void GlRenderer::Impl::DrawOpaquePass(const RenderFrame& frame) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // meshes wind clockwise seen from outside
    glDisable(GL_BLEND);
    transparent.clear();
    const glm::vec3 forward = frame.camera.Forward();
    // Near to far by each mesh's farthest reach, so that the depth test throws away hidden pixels
    // before they are shaded (software rasterisers are bound by shading) and the ground goes
    // last; plain meshes before patterned ones, so the program switches once.
    opaque.clear();
    // Meshes wholly outside the view are left out: every draw costs vertex work and binning.
    const glm::vec4(&planes)[6] = view.planes;
    for (const DrawItem& item : frame.items) {
        if (SphereOutside(planes, glm::vec3(item.model[3]), item.radius)) continue;
        const float depth = glm::dot(glm::vec3(item.model[3]) - camPos, forward);
        if (item.color.a < 0.999f)
            transparent.emplace_back(depth, &item);
        else
            opaque.emplace_back(depth + item.radius + (item.pattern.kind == PatternKind::None ? 0.0f : 1e9f),
                                &item);
    }
    std::sort(opaque.begin(), opaque.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, item] : opaque) DrawMesh(*item);
}

}  // namespace eng
