// The renderer's frame: its programs, the clear, the passes in order, the sky, and the frame's
// timing and read-back. Meshes, lit meshes and effects live in files of their own.
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlRendererImpl.h"
#include "engine/render/GlShaders.h"

namespace eng {

namespace {

// The part of the screen where the view ray rises (the sky), as a convex polygon in normalised
// device coordinates; fewer than three corners when the camera looks below the horizon.
int SkyPolygon(const glm::mat4& invViewProj, const glm::vec3& cam, glm::vec2 (&out)[5]) {
    // Unprojects a point of the far plane and gives its height above the camera: positive where
    // the view ray climbs, negative where it falls.
    const auto rise = [&](float x, float y) {
        const glm::vec4 far = invViewProj * glm::vec4(x, y, 1.0f, 1.0f);
        return far.y / far.w - cam.y;
    };
    // Affine over the screen: one clip of the screen's square against a straight horizon.
    const float r0 = rise(0.0f, 0.0f), rx = rise(1.0f, 0.0f) - r0, ry = rise(0.0f, 1.0f) - r0;
    const auto height = [&](const glm::vec2& p) { return r0 + rx * p.x + ry * p.y; };
    const glm::vec2 square[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = square[i], b = square[(i + 1) % 4];
        // Walks the square's edges, keeping corners on or above the horizon and adding a point
        // where an edge crosses it. With r0 = 0, rx = 0, ry = 1 the heights are -1, -1, 1, 1: the
        // right edge crosses at -1 / (-1 - 1) = 0.5, giving (1, 0), then come (1, 1), (-1, 1) and
        // (-1, 0), so n is 4. The division can't be by zero, since the two heights differ in sign.
        // One straight cut adds at most one corner, hence room for five.
        const float ha = height(a), hb = height(b);
        if (ha >= 0.0f) out[n++] = a;
        if ((ha >= 0.0f) != (hb >= 0.0f)) out[n++] = glm::mix(a, b, ha / (ha - hb));
    }
    return n;
}

// One float attribute of an interleaved vertex: how many floats, and where they start.
struct FloatAttribute {
    GLint size;
    // In bytes from the start of the vertex, as offsetof gives it.
    size_t offset;
};

// Gives `vao` the attributes 0, 1, ... in this order, read from `vbo`.
void SetFloatLayout(const GlVertexArray& vao, const GlBuffer& vbo, size_t stride,
                    std::initializer_list<FloatAttribute> attributes) {
    // The vertex array remembers which buffer each attribute reads. Refilling that buffer keeps
    // the link, but a buffer with a new name needs this call again.
    glBindVertexArray(vao.id);
    glBindBuffer(GL_ARRAY_BUFFER, vbo.id);
    GLuint index = 0;
    for (const FloatAttribute& a : attributes) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index++, a.size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<void*>(a.offset));
    }
}

}  // namespace

GlRenderer::GlRenderer(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
GlRenderer::~GlRenderer() = default;

// Needs a current OpenGL context, as Impl's buffers and vertex arrays take their names while it is
// constructed. On failure it returns null, with the reason in `error`.
std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->BuildGpuState(error)) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

// Shared by Create and Rebuild. The vertex arrays and buffers must already have valid names,
// because the layouts below are recorded into them.
bool GlRenderer::Impl::BuildGpuState(std::string& error) {
    Impl& m = *this;
    // The indices are [patterned][fogged], the order in which UseLit picks a program. The chain
    // stops at the first failure, so `error` tells of that one.
    if (!m.lit[0][0].Build("lit", false, false, error) ||
        !m.lit[0][1].Build("lit fogged", false, true, error) ||
        !m.lit[1][0].Build("lit patterned", true, false, error) ||
        !m.lit[1][1].Build("lit patterned fogged", true, true, error) ||
        !m.sky.Build("sky", shaders::SKY_VS, shaders::SKY_FS, error) ||
        !m.effects[0].Build("effects", shaders::EFFECT_VS, shaders::EFFECT_FS, error) ||
        !m.effects[1].Build("effects fogged", shaders::EFFECT_VS,
                            (std::string("#define FOGGED 1\n") + shaders::EFFECT_FS).c_str(), error))
        return false;
    SetFloatLayout(m.effectVao, m.effectVbo, sizeof(EffectVertex),
                   {{3, offsetof(EffectVertex, pos)},
                    {4, offsetof(EffectVertex, color)},
                    {3, offsetof(EffectVertex, uvShape)}});
    SetFloatLayout(m.batchVao, m.batchVbo, sizeof(BatchVertex),
                   {{3, offsetof(BatchVertex, pos)},
                    {3, offsetof(BatchVertex, normal)},
                    {4, offsetof(BatchVertex, color)},
                    {1, offsetof(BatchVertex, emissive)}});
    // Recorded in the batch's vertex array, so DrawMeshes needs to bind only that array to find
    // its indices.
    glBindVertexArray(m.batchVao.id);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.batchIbo.id);
    glBindVertexArray(0);
    return true;
}

// Makes every GPU object anew while mesh ids stay valid. Names are renewed before BuildGpuState,
// which writes the layouts into them, and meshes are refilled from their kept data.
bool GlRenderer::Rebuild(bool contextLost, std::string& error) {
    Impl& m = *impl;
    // Program ids from a lost context may name other objects in the new one, so they are dropped
    // rather than deleted.
    for (auto& byFog : m.lit)
        for (LitProgram& lit : byFog)
            if (contextLost) lit.program.Forget();
    if (contextLost) {
        m.sky.Forget();
        for (GlProgram& p : m.effects) p.Forget();
        m.floor.Forget();
    }
    // The floor frame's program is built again on its next use.
    m.floor = GlProgram{};
    m.emptyVao.Renew(contextLost);
    m.effectVao.Renew(contextLost);
    m.effectVbo.Renew(contextLost);
    // A fresh buffer name has no storage. A capacity left from the old one would let StreamBuffer
    // take the new buffer as already large enough.
    m.effectCapacity = 0;
    m.batchVao.Renew(contextLost);
    m.batchVbo.Renew(contextLost);
    m.batchIbo.Renew(contextLost);
    m.batchVboCapacity = m.batchIboCapacity = 0;
    m.current = nullptr;
    // New programs hold none of the frame's uniforms; clearing the stamps makes UseLit send them
    // again.
    for (auto& stamps : m.litFrame)
        for (uint64_t& stamp : stamps) stamp = 0;
    if (!m.BuildGpuState(error)) return false;
    for (auto& [id, mesh] : m.meshes) {
        mesh->vao.Renew(contextLost);
        mesh->vertices.Renew(contextLost);
        mesh->indices.Renew(contextLost);
        SendMesh(*mesh);
    }
    return true;
}

void GlRenderer::Clear(const glm::vec4& color, glm::ivec2 viewport) {
    glViewport(0, 0, viewport.x, viewport.y);
    // glClear obeys the depth mask, so with depth writes left off the old depths would survive the
    // clear.
    glDepthMask(GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool GlRenderer::DrawFloorFrame(glm::ivec2 viewport, std::string& error) {
    Impl& m = *impl;
    // An id of 0 means the program was not built yet or was dropped by Rebuild.
    if (m.floor.Id() == 0 && !m.floor.Build("floor", shaders::FLOOR_VS, shaders::FLOOR_FS, error))
        return false;
    Clear({0.2f, 0.3f, 0.5f, 1.0f}, viewport);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    m.floor.Use();
    // The triangle has no vertex attributes, but the core profile still demands a bound vertex
    // array.
    glBindVertexArray(m.emptyVao.id);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    return true;
}

void GlRenderer::Render(const RenderFrame& frame, glm::ivec2 viewport) {
    Impl& m = *impl;
    const Environment& env = frame.environment;
    m.Mark(nullptr);
    // Below the horizon the sky would be its horizon colour: clearing with it saves drawing there.
    Clear(glm::vec4(env.drawSky ? env.skyHorizon : env.background, 1.0f), viewport);
    // BeginFrame divides the width by the height, so an empty viewport must stop here.
    if (viewport.x <= 0 || viewport.y <= 0) return;
    // The order matters: BeginFrame sets the view and fog that the passes share, the opaque pass
    // lays down depth and plans the see-through draws, and the sky pass leaves the blend-free
    // state that the translucent pass starts from.
    m.BeginFrame(frame, viewport);
    m.DrawOpaquePass(frame);
    m.Mark(&m.passTimes.opaque);
    m.DrawSkyPass(frame);
    m.Mark(&m.passTimes.sky);
    m.DrawTranslucentPass(frame);
    m.Mark(&m.passTimes.translucent);
}

// Sky behind everything drawn so far, only where nothing was.
void GlRenderer::Impl::DrawSkyPass(const RenderFrame& frame) {
    const Environment& e = frame.environment;
    // Lets pixels at the cleared depth of 1 pass, which GL_LESS would refuse. The three settings
    // come before the early return because the translucent pass relies on depth writes and culling
    // being off, even when no sky is drawn.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glm::vec2 skyCorners[5];
    const glm::mat4 invViewProj = glm::inverse(viewProj);
    const int skyCornerCount = e.drawSky ? SkyPolygon(invViewProj, camPos, skyCorners) : 0;
    if (skyCornerCount < 3) return;
    sky.Use();
    glUniformMatrix4fv(sky.Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(invViewProj));
    glUniform3fv(sky.Uniform("uCamPos"), 1, glm::value_ptr(camPos));
    glUniform3fv(sky.Uniform("uTop"), 1, glm::value_ptr(e.skyTop));
    glUniform3fv(sky.Uniform("uHorizon"), 1, glm::value_ptr(e.skyHorizon));
    glUniform2fv(sky.Uniform("uCorners"), skyCornerCount, glm::value_ptr(skyCorners[0]));
    glBindVertexArray(emptyVao.id);
    // The polygon is drawn as a fan of corners minus two triangles: four corners take 6 vertices,
    // five take 9.
    glDrawArrays(GL_TRIANGLES, 0, 3 * (skyCornerCount - 2));
}

// Both times are in milliseconds. The steady clock's starting point is arbitrary, so only
// differences between two readings mean anything.
GlRenderer::PassTime GlRenderer::PassTime::Now() {
    PassTime t;
    t.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
                 .count();
#ifdef CLOCK_PROCESS_CPUTIME_ID
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    // Processor time of the whole process, all threads together: 2 s and 500,000,000 ns give 2000
    // + 500 = 2500.
    t.cpu = static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
#endif
    return t;
}

void GlRenderer::TimePasses(bool on) {
    impl->timePasses = on;
}

// Refers to the renderer's own record, which later frames may overwrite; copy it to keep a
// reading.
const GlRenderer::PassTimes& GlRenderer::LastPassTimes() const {
    return impl->passTimes;
}

// Blocks until the GPU has completed all commands issued so far.
void GlRenderer::Finish() const {
    glFinish();
}

// An empty viewport gives an empty bitmap without touching OpenGL.
Bitmap GlRenderer::ReadPixels(glm::ivec2 viewport) const {
    Bitmap img;
    if (viewport.x <= 0 || viewport.y <= 0) return img;
    img.width = viewport.x;
    img.height = viewport.y;
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    std::vector<uint8_t> bottomUp(img.rgba.size());
    // Rows must follow one another without padding, as the row size below assumes. The setting
    // stays in the context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = static_cast<size_t>(img.width) * 4;
    // OpenGL returns the bottom row first, while the bitmap starts at the top: at height 3, row 0
    // comes from row 2 and row 2 from row 0.
    for (int y = 0; y < img.height; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(img.height - 1 - y) * row, row,
                    img.rgba.data() + static_cast<size_t>(y) * row);
    return img;
}

}  // namespace eng
