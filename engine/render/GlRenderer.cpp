#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "engine/render/GlProgram.h"
#include "engine/render/ViewVolume.h"

namespace eng {

namespace {

// Faces are flat, so light (and a plain mesh's colour) is worked out once per vertex. Fog stays
// per pixel: distance is not linear across a triangle, and a big face (a field of two triangles)
// would take its far corners' fog everywhere; the offset from the eye is, so it is interpolated.
// Compiled four times: plain, and with PATTERNED defined for meshes that wear a procedural texture,
// so that plain meshes (most of the screen) never pay for the pattern code; each of them with
// FOGGED defined, and without it for meshes whose every point in view is nearer than the fog
// starts, which have none in any pixel: the distance per pixel was a third of a frame in a software
// rasteriser, and most of the screen (the track under the camera) is nearer than the fog.
// What a draw sets (the model, the colours, the pattern) is read by the vertex stage only and
// reaches the pixels as varyings, flat where it is the same over the whole mesh: a software
// rasteriser stores the fragment stage's whole state again for every draw that changes one of that
// stage's uniforms (about 30 KB each in llvmpipe's binned frame, hundreds of draws a frame), and
// now stores it once per program and frame.
const char* LIT_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec4 uColor;
uniform float uEmissive;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uCamPos;
out vec4 vShade;  // the light (times the colour on a plain mesh), and the colour's alpha
#ifdef FOGGED
out vec3 vFromEye;
#endif
#ifdef PATTERNED
uniform vec4 uPatternBounds;  // xz of the mesh bounds' minimum, then their size
uniform vec4 uPatternXform;   // tiling, then offset
uniform vec4 uColor1;
uniform vec4 uColor2;
uniform int uPattern;
out vec2 vUv;
flat out vec4 vColor1;  // the first colour, and the pattern's kind
flat out vec3 vColor2;
#endif
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    float diffuse = max(dot(n, uToSun), 0.0);
    vec3 ambient = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    vec3 light = mix(ambient + uSunColor * diffuse, vec3(1.0), uEmissive);
#ifdef PATTERNED
    vShade = vec4(light, uColor.a);
    vUv = (aPos.xz - uPatternBounds.xy) / max(uPatternBounds.zw, vec2(1e-4)) * uPatternXform.xy + uPatternXform.zw;
    vColor1 = vec4(uColor1.rgb, float(uPattern));
    vColor2 = uColor2.rgb;
#else
    vShade = vec4(uColor.rgb * light, uColor.a);
#endif
#ifdef FOGGED
    vFromEye = world.xyz - uCamPos;
#endif
    gl_Position = uViewProj * world;
}
)";

const char* LIT_FS = R"(
in vec4 vShade;
#ifdef FOGGED
in vec3 vFromEye;
uniform vec3 uFogColor;
uniform vec2 uFog;  // scale and bias from distance to fog amount
#endif
#ifdef PATTERNED
in vec2 vUv;
flat in vec4 vColor1;
flat in vec3 vColor2;
// An integer hash of a cell corner: a few multiplies, where sin() is a long series in a
// software rasteriser.
float Hash(vec2 p) {
    uvec2 q = uvec2(ivec2(p));
    uint h = (q.x * 1597334677u) ^ (q.y * 3812015801u);
    h = (h ^ (h >> 16)) * 2246822519u;
    h ^= h >> 13;
    return float(h >> 8) * (1.0 / 16777216.0);
}
#endif
out vec4 fragColor;
void main() {
#ifdef PATTERNED
    float k = 0.0;
    int pattern = int(vColor1.w);
    if (pattern == 1) {
        k = step(0.5, fract(vUv.x));
    } else if (pattern == 2) {
        k = mod(floor(vUv.x) + floor(vUv.y), 2.0);
    } else if (pattern == 3) {
        k = step(length(fract(vUv) - 0.5), 0.3);
    } else {
        // Value noise from a hash of the cell corners: stable, and needs no texture.
        vec2 i = floor(vUv * 4.0), f = fract(vUv * 4.0);
        f = f * f * (3.0 - 2.0 * f);
        k = mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);
    }
    vec3 shade = mix(vColor1.rgb, vColor2, k) * vShade.rgb;
#else
    vec3 shade = vShade.rgb;
#endif
#ifdef FOGGED
    float fog = clamp(length(vFromEye) * uFog.x + uFog.y, 0.0, 1.0);
    shade = mix(shade, uFogColor, fog);
#endif
    fragColor = vec4(shade, vShade.a);
}
)";

// The far plane's world points are affine in screen space, so the view ray is interpolated exactly.
// The sky is drawn only above the horizon: a convex polygon of up to five corners in normalised
// device coordinates, drawn as a fan.
const char* SKY_VS = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec2 uCorners[5];
out vec3 vRay;
void main() {
    int corner = gl_VertexID % 3;
    vec2 p = uCorners[corner == 0 ? 0 : gl_VertexID / 3 + corner];
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = far.xyz / far.w - uCamPos;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* SKY_FS = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    float t = clamp(normalize(vRay).y, 0.0, 1.0);
    fragColor = vec4(mix(uHorizon, uTop, sqrt(t)), 1.0);
}
)";

// Shapes of the effect batch: how the fragment shader cuts and fogs each quad. Compiled with and
// without FOGGED, like the lit program: a batch whose every corner is nearer than the fog starts
// has none in any pixel (a quad's pixels are never farther than its farthest corner).
enum EffectShape { RIBBON = 0, SHADOW = 1, SOFT = 2, DISC = 3, SQUARE = 4 };

const char* EFFECT_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aUvShape;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColor;
out vec2 vUv;
flat out int vShape;
void main() {
    vWorld = aPos;
    vColor = aColor;
    vUv = aUvShape.xy;
    vShape = int(aUvShape.z + 0.5);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* EFFECT_FS = R"(
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
flat in int vShape;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    float r = length(vUv);
    float a = vColor.a;
    if (vShape == 0) a *= 1.0 - smoothstep(0.55, 1.0, abs(vUv.y));
    else if (vShape == 1) a *= 1.0 - smoothstep(0.25, 1.0, r);
    else if (vShape == 2) a *= 1.0 - smoothstep(0.1, 1.0, r);
    else if (vShape == 3) a *= 1.0 - smoothstep(1.0 - 2.0 * fwidth(r), 1.0, r);
    if (a <= 0.003) discard;
#ifdef FOGGED
    float fog = clamp((distance(vWorld, uCamPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
#else
    const float fog = 0.0;  // every corner of the batch is nearer than the fog starts
#endif
    // Marks on the ground fade into the fog; lights in the air take its colour.
    if (vShape <= 1) fragColor = vec4(vColor.rgb, a * (1.0 - fog));
    else fragColor = vec4(mix(vColor.rgb, uFogColor, fog), a);
}
)";

// One triangle whose middle covers the whole screen, in one colour: the floor frame.
const char* FLOOR_VS = R"(
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.5, 1.0);
}
)";

const char* FLOOR_FS = R"(
out vec4 fragColor;
void main() { fragColor = vec4(0.4, 0.5, 0.6, 1.0); }
)";

struct EffectVertex {
    glm::vec3 pos;
    glm::vec4 color;
    glm::vec3 uvShape;
};

// Ground marks sit this far above the surface they were laid on, with a depth offset on top.
constexpr float GROUND_LIFT = 0.02f;

// A mesh on the GPU, with the data it was filled from kept beside it, so that it can be filled
// again after a lost context took its buffers.
struct GpuMesh {
    GlVertexArray vao;
    GlBuffer vertices;
    GlBuffer indices;
    GLsizei count = 0;
    Bounds bounds;                  // of the positions uploaded
    std::vector<float> vertexData;  // interleaved positions and normals
    std::vector<uint32_t> indexData;
};

struct LitProgram {
    // What DrawMesh sets for each mesh; the rest is set once per frame.
    static constexpr const char* PER_DRAW[] = {"uModel",         "uNormalMat",    "uColor",
                                               "uEmissive",      "uColor1",       "uColor2",
                                               "uPatternBounds", "uPatternXform", "uPattern"};
    GlProgram program;
    GLint viewProj = -1, model = -1, normalMat = -1, color = -1, color1 = -1, color2 = -1, pattern = -1,
          patternBounds = -1, patternXform = -1, emissive = -1, toSun = -1, sunColor = -1, ambSky = -1,
          ambGround = -1, camPos = -1, fogColor = -1, fog = -1;

    bool Build(const char* name, bool patterned, bool fogged, std::string& error) {
        const std::string define =
            std::string(patterned ? "#define PATTERNED 1\n" : "") + (fogged ? "#define FOGGED 1\n" : "");
        const std::string vs = define + LIT_VS, fs = define + LIT_FS;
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
};

// The part of the screen where the view ray rises (the sky), as a convex polygon in normalised
// device coordinates; fewer than three corners when the camera looks below the horizon.
int SkyPolygon(const glm::mat4& invViewProj, const glm::vec3& cam, glm::vec2 (&out)[5]) {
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
        const float ha = height(a), hb = height(b);
        if (ha >= 0.0f) out[n++] = a;
        if ((ha >= 0.0f) != (hb >= 0.0f)) out[n++] = glm::mix(a, b, ha / (ha - hb));
    }
    return n;
}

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

}  // namespace

struct GlRenderer::Impl {
    // By pattern (plain, patterned), then fog (none, fogged).
    LitProgram lit[2][2];
    const LitProgram* current = nullptr;
    GlProgram sky;
    GlProgram effects[2];  // without fog, fogged
    GlProgram floor;       // built the first time a floor frame is asked for
    // Per-frame light and fog, set on a lit program when it is first used in a frame.
    glm::mat4 viewProj{1.0f};
    glm::vec3 toSun{0, 1, 0};
    glm::vec2 fogScaleBias{0.0f};
    const Environment* env = nullptr;
    glm::vec3 camPos{0.0f};
    ViewVolume view{};
    uint64_t frameNumber = 0;
    uint64_t litFrame[2][2] = {};  // the frame each lit program last had its per-frame uniforms
    std::unordered_map<MeshId, std::unique_ptr<GpuMesh>> meshes;
    std::unordered_map<std::string, MeshId> primitives;
    MeshId nextId = 1;
    GlVertexArray emptyVao;
    GlVertexArray effectVao;
    GlBuffer effectVbo;
    size_t effectCapacity = 0;
    std::vector<EffectVertex> effectVerts;
    std::vector<std::pair<float, const DrawItem*>> opaque;
    std::vector<std::pair<float, const DrawItem*>> transparent;
    bool timePasses = false;
    PassTimes passTimes;
    PassTime passStart;

    // The programs, and the effect batch's vertex layout: what Create makes and a rebuild makes again.
    bool BuildGpuState(std::string& error);

    // Closes a timed part: waits for the GPU and books the time since the last mark into `into`.
    void Mark(PassTime* into) {
        if (!timePasses) return;
        glFinish();
        const PassTime now = PassTime::Now();
        if (into) *into = now.Since(passStart);
        passStart = now;
    }

    void UseLit(int patterned, int fogged) {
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

    void DrawMesh(const eng::DrawItem& item) {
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
            glUniform4f(u.patternBounds, pat.boundsMin.x, pat.boundsMin.y, pat.boundsSize.x,
                        pat.boundsSize.y);
            glUniform4f(u.patternXform, pat.tiling.x, pat.tiling.y, pat.offset.x, pat.offset.y);
        }
        glBindVertexArray(it->second->vao.id);
        glDrawElements(GL_TRIANGLES, it->second->count, GL_UNSIGNED_INT, nullptr);
    }

    // Marks wholly outside the view are left out: the skid marks of a match lie all over the arena.
    void BuildGroundMarks(const RenderFrame& frame, const glm::vec4 (&planes)[6]) {
        for (const BlobShadow& s : frame.shadows) {
            const glm::vec3 c = s.position + glm::vec3(0.0f, GROUND_LIFT, 0.0f);
            const float r = s.radius;
            if (SphereOutside(planes, c, r * 1.415f)) continue;  // the square's corners
            const glm::vec4 col{0.02f, 0.02f, 0.06f,
                                std::clamp(s.strength * frame.environment.shadowStrength, 0.0f, 1.0f)};
            Quad(effectVerts,
                 {c + glm::vec3(-r, 0, -r), c + glm::vec3(-r, 0, r), c + glm::vec3(r, 0, r),
                  c + glm::vec3(r, 0, -r)},
                 {col, col, col, col}, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, SHADOW);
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
                    Quad(effectVerts, {prevL, l, r, prevR}, {c0, c1, c1, c0},
                         {{0, -1}, {0, -1}, {0, 1}, {0, 1}}, RIBBON);
                }
                prevL = l;
                prevR = r;
                prevColor = color;
            }
        }
    }

    void BuildParticles(const RenderFrame& frame, const glm::vec4 (&planes)[6]) {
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
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->BuildGpuState(error)) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

bool GlRenderer::Impl::BuildGpuState(std::string& error) {
    Impl& m = *this;
    if (!m.lit[0][0].Build("lit", false, false, error) ||
        !m.lit[0][1].Build("lit fogged", false, true, error) ||
        !m.lit[1][0].Build("lit patterned", true, false, error) ||
        !m.lit[1][1].Build("lit patterned fogged", true, true, error) ||
        !m.sky.Build("sky", SKY_VS, SKY_FS, error) ||
        !m.effects[0].Build("effects", EFFECT_VS, EFFECT_FS, error) ||
        !m.effects[1].Build("effects fogged", EFFECT_VS,
                            (std::string("#define FOGGED 1\n") + EFFECT_FS).c_str(), error))
        return false;
    glBindVertexArray(m.effectVao.id);
    glBindBuffer(GL_ARRAY_BUFFER, m.effectVbo.id);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, uvShape)));
    glBindVertexArray(0);
    return true;
}

namespace {

// Hands the mesh's kept data to its buffers.
void SendMesh(GpuMesh& gpu) {
    glBindVertexArray(gpu.vao.id);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.id);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu.vertexData.size() * sizeof(float)),
                 gpu.vertexData.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.id);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu.indexData.size() * sizeof(uint32_t)),
                 gpu.indexData.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    gpu.count = static_cast<GLsizei>(gpu.indexData.size());
}

// Fills a mesh's buffers; its kept data keeps its storage between calls.
void FillMesh(GpuMesh& gpu, const MeshData& mesh) {
    std::vector<float>& interleaved = gpu.vertexData;
    interleaved.clear();
    interleaved.reserve(mesh.positions.size() * 6);
    gpu.bounds = {};
    if (!mesh.positions.empty()) gpu.bounds.min = gpu.bounds.max = mesh.positions.front();
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3& p = mesh.positions[i];
        gpu.bounds.min = glm::min(gpu.bounds.min, p);
        gpu.bounds.max = glm::max(gpu.bounds.max, p);
        const glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0.0f, 1.0f, 0.0f);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    gpu.indexData.assign(mesh.indices.begin(), mesh.indices.end());
    SendMesh(gpu);
}

}  // namespace

MeshId GlRenderer::UploadMesh(const MeshData& mesh) {
    auto gpu = std::make_unique<GpuMesh>();
    FillMesh(*gpu, mesh);
    const MeshId id = impl->nextId++;
    impl->meshes.emplace(id, std::move(gpu));
    return id;
}

MeshId GlRenderer::ReplaceMesh(MeshId id, const MeshData& mesh) {
    const auto it = impl->meshes.find(id);
    if (it == impl->meshes.end()) return UploadMesh(mesh);
    FillMesh(*it->second, mesh);
    return id;
}

void GlRenderer::ReleaseMesh(MeshId id) {
    impl->meshes.erase(id);
    std::erase_if(impl->primitives, [id](const auto& kv) { return kv.second == id; });
}

MeshId GlRenderer::PrimitiveMesh(const PrimitiveShape& shape) {
    const std::string key = PrimitiveKey(shape);
    const auto it = impl->primitives.find(key);
    if (it != impl->primitives.end()) return it->second;
    const MeshId id = UploadMesh(BuildMesh(shape));
    impl->primitives.emplace(key, id);
    return id;
}

bool GlRenderer::Rebuild(bool contextLost, std::string& error) {
    Impl& m = *impl;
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
    m.effectCapacity = 0;
    m.current = nullptr;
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

size_t GlRenderer::MeshCount() const {
    return impl->meshes.size();
}

void GlRenderer::Clear(const glm::vec4& color, glm::ivec2 viewport) {
    glViewport(0, 0, viewport.x, viewport.y);
    glDepthMask(GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool GlRenderer::DrawFloorFrame(glm::ivec2 viewport, std::string& error) {
    Impl& m = *impl;
    if (m.floor.Id() == 0 && !m.floor.Build("floor", FLOOR_VS, FLOOR_FS, error)) return false;
    Clear({0.2f, 0.3f, 0.5f, 1.0f}, viewport);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    m.floor.Use();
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
    if (viewport.x <= 0 || viewport.y <= 0) return;
    const float aspect = static_cast<float>(viewport.x) / static_cast<float>(viewport.y);
    const glm::mat4 viewProj = frame.camera.Projection(aspect) * frame.camera.View();
    const glm::vec3 toSun =
        glm::length(env.sunDirection) > 0.0f ? -glm::normalize(env.sunDirection) : glm::vec3(0, 1, 0);
    const glm::vec2 fog{env.fogStart, env.fogEnd};
    const glm::vec3& cam = frame.camera.position;

    // Solid meshes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // meshes wind clockwise seen from outside
    glDisable(GL_BLEND);
    ++m.frameNumber;
    m.current = nullptr;
    m.viewProj = viewProj;
    m.toSun = toSun;
    m.env = &env;
    m.camPos = cam;
    const float fogRange = std::max(env.fogEnd - env.fogStart, 0.001f);
    m.fogScaleBias = {1.0f / fogRange, -env.fogStart / fogRange};
    m.transparent.clear();
    const glm::vec3 forward = frame.camera.Forward();
    // Near to far by each mesh's farthest reach, so that the depth test throws away hidden pixels
    // before they are shaded (software rasterisers are bound by shading) and the ground goes
    // last; plain meshes before patterned ones, so the program switches once.
    m.opaque.clear();
    // Meshes wholly outside the view are left out: every draw costs vertex work and binning.
    m.view = ViewVolume::Of(viewProj);
    const glm::vec4(&planes)[6] = m.view.planes;
    for (const DrawItem& item : frame.items) {
        if (SphereOutside(planes, glm::vec3(item.model[3]), item.radius)) continue;
        const float depth = glm::dot(glm::vec3(item.model[3]) - cam, forward);
        if (item.color.a < 0.999f)
            m.transparent.emplace_back(depth, &item);
        else
            m.opaque.emplace_back(
                depth + item.radius + (item.pattern.kind == PatternKind::None ? 0.0f : 1e9f), &item);
    }
    std::sort(m.opaque.begin(), m.opaque.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, item] : m.opaque) m.DrawMesh(*item);
    m.Mark(&m.passTimes.opaque);

    // Sky behind everything drawn so far, only where nothing was.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glm::vec2 skyCorners[5];
    const glm::mat4 invViewProj = glm::inverse(viewProj);
    const int skyCornerCount = env.drawSky ? SkyPolygon(invViewProj, cam, skyCorners) : 0;
    if (skyCornerCount >= 3) {
        m.sky.Use();
        glUniformMatrix4fv(m.sky.Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(invViewProj));
        glUniform3fv(m.sky.Uniform("uCamPos"), 1, glm::value_ptr(cam));
        glUniform3fv(m.sky.Uniform("uTop"), 1, glm::value_ptr(env.skyTop));
        glUniform3fv(m.sky.Uniform("uHorizon"), 1, glm::value_ptr(env.skyHorizon));
        glUniform2fv(m.sky.Uniform("uCorners"), skyCornerCount, glm::value_ptr(skyCorners[0]));
        glBindVertexArray(m.emptyVao.id);
        glDrawArrays(GL_TRIANGLES, 0, 3 * (skyCornerCount - 2));
    }
    m.Mark(&m.passTimes.sky);

    // Ground marks, see-through meshes far to near, then sprites.
    m.effectVerts.clear();
    m.BuildGroundMarks(frame, planes);
    const auto groundCount = static_cast<GLsizei>(m.effectVerts.size());
    m.BuildParticles(frame, planes);
    const auto spriteCount = static_cast<GLsizei>(m.effectVerts.size()) - groundCount;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LESS);
    auto useEffects = [&](size_t first, size_t count) {
        bool fogged = false;
        const float start2 = env.fogStart * env.fogStart;
        for (size_t i = first; i < first + count && !fogged; ++i) {
            const glm::vec3 d = m.effectVerts[i].pos - cam;
            fogged = glm::dot(d, d) > start2;
        }
        const GlProgram& p = m.effects[fogged ? 1 : 0];
        p.Use();
        glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(p.Uniform("uCamPos"), 1, glm::value_ptr(cam));
        glUniform3fv(p.Uniform("uFogColor"), 1, glm::value_ptr(env.fogColor));
        glUniform2fv(p.Uniform("uFog"), 1, glm::value_ptr(fog));
        glBindVertexArray(m.effectVao.id);
    };
    if (!m.effectVerts.empty()) {
        StreamBuffer(GL_ARRAY_BUFFER, m.effectVbo.id, m.effectVerts.data(),
                     m.effectVerts.size() * sizeof(EffectVertex), m.effectCapacity);
    }
    if (groundCount > 0) {
        useEffects(0, static_cast<size_t>(groundCount));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        glDrawArrays(GL_TRIANGLES, 0, groundCount);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (!m.transparent.empty()) {
        std::sort(m.transparent.begin(), m.transparent.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        glEnable(GL_CULL_FACE);
        m.current = nullptr;
        for (const auto& [depth, item] : m.transparent) m.DrawMesh(*item);
        glDisable(GL_CULL_FACE);
    }
    if (spriteCount > 0) {
        useEffects(static_cast<size_t>(groundCount), static_cast<size_t>(spriteCount));
        glDrawArrays(GL_TRIANGLES, groundCount, spriteCount);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    m.Mark(&m.passTimes.translucent);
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

GlRenderer::PassTime GlRenderer::PassTime::Now() {
    PassTime t;
    t.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
                 .count();
#ifdef CLOCK_PROCESS_CPUTIME_ID
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    t.cpu = static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
#endif
    return t;
}

void GlRenderer::TimePasses(bool on) {
    impl->timePasses = on;
}

const GlRenderer::PassTimes& GlRenderer::LastPassTimes() const {
    return impl->passTimes;
}

void GlRenderer::Finish() const {
    glFinish();
}

Bitmap GlRenderer::ReadPixels(glm::ivec2 viewport) const {
    Bitmap img;
    if (viewport.x <= 0 || viewport.y <= 0) return img;
    img.width = viewport.x;
    img.height = viewport.y;
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    std::vector<uint8_t> bottomUp(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(img.height - 1 - y) * row, row,
                    img.rgba.data() + static_cast<size_t>(y) * row);
    return img;
}

}  // namespace eng
