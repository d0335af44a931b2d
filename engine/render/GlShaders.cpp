// The renderer's shader sources. Each is written without a #version line (GlProgram puts the
// context's own in front) and some are compiled more than once with defines in front of them.
#include "engine/render/GlShaders.h"

namespace eng::shaders {

// Faces are flat, so light (and a plain mesh's colour) is worked out once per vertex. Fog stays
// per pixel: distance is not linear across a triangle, and a big face (a field of two triangles)
// would take its far corners' fog everywhere; the offset from the eye is, so it is interpolated.
// Compiled four times: plain, and with PATTERNED defined for meshes that wear a procedural texture,
// so that plain meshes (most of the screen) never pay for the pattern code; each of them with
// FOGGED defined, and without it for meshes whose every point in view is nearer than the fog
// starts, which have none in any pixel: the distance per pixel was a third of a frame in a software
// rasteriser, and most of the screen (the track under the camera) is nearer than the fog.
// What a patterned mesh's draw sets (its place, colours and pattern) is read by the vertex stage
// only and reaches the pixels as varyings, flat where it is the same over the whole mesh: a
// software rasteriser stores the fragment stage's whole state again for every draw that changes
// one of that stage's uniforms (about 30 KB each in llvmpipe's binned frame), and now stores it
// once per program and frame.
const char* const LIT_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
#ifdef PATTERNED
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec4 uColor;
uniform float uEmissive;
#else
// Plain meshes come in batches, already placed in the world, each vertex with its mesh's colour.
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aEmissive;
#endif
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uCamPos;
out vec4 vShade;  // light (times the colour of a plain mesh), then alpha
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
flat out vec4 vColor1;  // the first colour, then the pattern's kind
flat out vec3 vColor2;
#endif
void main() {
#ifdef PATTERNED
    vec4 world = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    float emissive = uEmissive;
#else
    vec4 world = vec4(aPos, 1.0);
    vec3 n = normalize(aNormal);
    float emissive = aEmissive;
#endif
    float diffuse = max(dot(n, uToSun), 0.0);
    vec3 ambient = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    vec3 light = mix(ambient + uSunColor * diffuse, vec3(1.0), emissive);
#ifdef PATTERNED
    vShade = vec4(light, uColor.a);
    vUv = (aPos.xz - uPatternBounds.xy) / max(uPatternBounds.zw, vec2(1e-4)) * uPatternXform.xy + uPatternXform.zw;
    vColor1 = vec4(uColor1.rgb, float(uPattern));
    vColor2 = uColor2.rgb;
#else
    vShade = vec4(aColor.rgb * light, aColor.a);
#endif
#ifdef FOGGED
    vFromEye = world.xyz - uCamPos;
#endif
    gl_Position = uViewProj * world;
}
)";

const char* const LIT_FS = R"(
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
const char* const SKY_VS = R"(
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

const char* const SKY_FS = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    float t = clamp(normalize(vRay).y, 0.0, 1.0);
    fragColor = vec4(mix(uHorizon, uTop, sqrt(t)), 1.0);
}
)";

// The effect batch's shapes (EffectShape): how the fragment shader cuts and fogs each quad.
// Compiled with and without FOGGED, like the lit program: a batch whose every corner is nearer
// than the fog starts has none in any pixel (a quad's pixels are never farther than its farthest
// corner).

const char* const EFFECT_VS = R"(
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

const char* const EFFECT_FS = R"(
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
flat in int vShape;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    float a = vColor.a;
    // The distance from the middle only for the round shapes: worked out before the branches, it
    // cost a ribbon's and a square sprite's every pixel a square root.
    if (vShape == 0) {
        a *= 1.0 - smoothstep(0.55, 1.0, abs(vUv.y));
    } else if (vShape <= 3) {
        float r = length(vUv);
        if (vShape == 1) a *= 1.0 - smoothstep(0.25, 1.0, r);
        else if (vShape == 2) a *= 1.0 - smoothstep(0.1, 1.0, r);
        else a *= 1.0 - smoothstep(1.0 - 2.0 * fwidth(r), 1.0, r);
    }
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
const char* const FLOOR_VS = R"(
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.5, 1.0);
}
)";

const char* const FLOOR_FS = R"(
out vec4 fragColor;
void main() { fragColor = vec4(0.4, 0.5, 0.6, 1.0); }
)";

}  // namespace eng::shaders
