// Lit meshes: their programs, the batch that draws the plain ones together, the draw of a
// patterned one, and the opaque pass that draws the solid ones.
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

std::optional<std::vector<std::string>> GlRenderer::DrawUniformsReadPerPixel() const {
#ifdef __EMSCRIPTEN__
    return std::nullopt;
#else
    if (epoxy_gl_version() < 43 && !epoxy_has_gl_extension("GL_ARB_program_interface_query"))
        return std::nullopt;
    std::vector<std::string> read;
    for (const auto& byPattern : impl->lit) {
        for (const LitProgram& lp : byPattern) {
            for (const char* name : LitProgram::PER_DRAW) {
                const GLuint index = glGetProgramResourceIndex(lp.program.Id(), GL_UNIFORM, name);
                if (index == GL_INVALID_INDEX) continue;
                const GLenum property = GL_REFERENCED_BY_FRAGMENT_SHADER;
                GLint byFragment = 0;
                glGetProgramResourceiv(lp.program.Id(), GL_UNIFORM, index, 1, &property, 1, nullptr,
                                       &byFragment);
                if (byFragment && std::find(read.begin(), read.end(), name) == read.end())
                    read.emplace_back(name);
            }
        }
    }
    return read;
#endif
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

bool GlRenderer::Impl::Fogged(const DrawItem& item, const GpuMesh& mesh) const {
    // Wholly nearer than the fog starts, or all of it that is in view: no pixel of it has any.
    // The big track is far wider than the fog's start but seldom seen that far. The margin
    // keeps pixels whose distance rounds a little farther out of the fog.
    constexpr float FOG_MARGIN = 0.999f;
    return glm::distance(glm::vec3(item.model[3]), camPos) + item.radius > env->fogStart &&
           view.FarthestInView(item.model, mesh.bounds, camPos) >= env->fogStart * FOG_MARGIN;
}

namespace {

// Appends the mesh of `item`, placed in the world, to the batch.
void AddToBatch(const DrawItem& item, const GpuMesh& mesh, std::vector<BatchVertex>& verts,
                std::vector<uint32_t>& indices) {
    const auto base = static_cast<uint32_t>(verts.size());
    const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(item.model));
    const std::vector<float>& data = mesh.vertexData;
    for (size_t v = 0; v + 5 < data.size(); v += 6) {
        const glm::vec4 world = item.model * glm::vec4(data[v], data[v + 1], data[v + 2], 1.0f);
        verts.push_back({glm::vec3(world), normalMat * glm::vec3(data[v + 3], data[v + 4], data[v + 5]),
                         item.color, item.emissive});
    }
    for (const uint32_t index : mesh.indexData) indices.push_back(base + index);
}

}  // namespace

void GlRenderer::Impl::PlanDraws(const std::vector<SortedItem>& items, std::vector<MeshDraw>& draws) {
    draws.clear();
    for (const SortedItem& s : items) {
        if (s.item->pattern.kind != PatternKind::None) {
            draws.push_back({s.item, s.mesh, 0, 0, s.fogged});
            continue;
        }
        const auto first = static_cast<GLsizei>(batchIndices.size());
        AddToBatch(*s.item, *s.mesh, batchVerts, batchIndices);
        const auto count = static_cast<GLsizei>(batchIndices.size()) - first;
        if (!draws.empty() && !draws.back().item && draws.back().fogged == s.fogged)
            draws.back().count += count;
        else
            draws.push_back({nullptr, nullptr, first, count, s.fogged});
    }
}

void GlRenderer::Impl::DrawMeshes(const std::vector<MeshDraw>& draws) {
    for (const MeshDraw& d : draws) {
        if (d.item) {
            DrawPatterned(*d.item, *d.mesh, d.fogged);
            continue;
        }
        UseLit(0, d.fogged ? 1 : 0);
        glBindVertexArray(batchVao.id);
        glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(d.first) * sizeof(uint32_t)));
    }
}

void GlRenderer::Impl::DrawPatterned(const DrawItem& item, const GpuMesh& mesh, bool fogged) {
    UseLit(1, fogged ? 1 : 0);
    const LitProgram& u = *current;
    const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform4fv(u.color, 1, glm::value_ptr(item.color));
    glUniform1f(u.emissive, item.emissive);
    const SurfacePattern& pat = item.pattern;
    glUniform4fv(u.color1, 1, glm::value_ptr(pat.color1));
    glUniform4fv(u.color2, 1, glm::value_ptr(pat.color2));
    glUniform1i(u.pattern, static_cast<GLint>(pat.kind));
    glUniform4f(u.patternBounds, pat.boundsMin.x, pat.boundsMin.y, pat.boundsSize.x, pat.boundsSize.y);
    glUniform4f(u.patternXform, pat.tiling.x, pat.tiling.y, pat.offset.x, pat.offset.y);
    glBindVertexArray(mesh.vao.id);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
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

// Sorts the frame's meshes into the opaque and the translucent pass, fills the batch for both and
// draws the opaque one.
void GlRenderer::Impl::DrawOpaquePass(const RenderFrame& frame) {
    opaque.clear();
    transparent.clear();
    const glm::vec3 forward = frame.camera.Forward();
    // Meshes wholly outside the view are left out: every draw costs vertex work and binning.
    for (const DrawItem& item : frame.items) {
        if (SphereOutside(view.planes, glm::vec3(item.model[3]), item.radius)) continue;
        const auto it = meshes.find(item.mesh);
        if (it == meshes.end()) continue;
        const float depth = glm::dot(glm::vec3(item.model[3]) - camPos, forward);
        const bool fogged = Fogged(item, *it->second);
        const bool patterned = item.pattern.kind != PatternKind::None;
        if (item.color.a < 0.999f)
            transparent.push_back({-depth, 0, &item, it->second.get(), fogged});
        else  // plain meshes near the eye, then those in the fog, then patterned ones (the ground)
            opaque.push_back({depth + item.radius,
                              patterned ? 2
                              : fogged  ? 1
                                        : 0,
                              &item, it->second.get(), fogged});
    }
    // Near to far by each mesh's farthest reach, so that the depth test throws away hidden pixels
    // before they are shaded (software rasterisers are bound by shading) and the ground goes
    // last; see-through meshes far to near.
    const auto order = [](const SortedItem& a, const SortedItem& b) {
        return a.group != b.group ? a.group < b.group : a.key < b.key;
    };
    std::sort(opaque.begin(), opaque.end(), order);
    std::sort(transparent.begin(), transparent.end(), order);
    batchVerts.clear();
    batchIndices.clear();
    PlanDraws(opaque, opaqueDraws);
    PlanDraws(transparent, transparentDraws);
    if (!batchIndices.empty()) {
        glBindVertexArray(batchVao.id);
        StreamBuffer(GL_ARRAY_BUFFER, batchVbo.id, batchVerts.data(), batchVerts.size() * sizeof(BatchVertex),
                     batchVboCapacity);
        StreamBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo.id, batchIndices.data(),
                     batchIndices.size() * sizeof(uint32_t), batchIboCapacity);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // meshes wind clockwise seen from outside
    glDisable(GL_BLEND);
    DrawMeshes(opaqueDraws);
}

}  // namespace eng
