#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/CameraView.h"

namespace eng {

// Names a mesh uploaded to the renderer; 0 is no mesh.
using MeshId = uint32_t;
constexpr MeshId NO_MESH = 0;

// Light, sky and fog of a frame. Colours are display colours (0..1).
struct Environment {
    glm::vec3 sunDirection{0.35f, -0.8f, 0.5f};  // the way the light travels
    glm::vec3 sunColor{1.0f, 0.93f, 0.8f};
    glm::vec3 ambientSky{0.55f, 0.6f, 0.72f};     // fill from above
    glm::vec3 ambientGround{0.35f, 0.32f, 0.3f};  // fill from below
    glm::vec3 background{0.19f, 0.3f, 0.47f};     // behind everything when the sky is off
    bool drawSky = true;
    glm::vec3 skyTop{0.27f, 0.52f, 0.9f};
    glm::vec3 skyHorizon{0.75f, 0.86f, 0.96f};
    glm::vec3 fogColor{0.75f, 0.86f, 0.96f};
    float fogStart = 40.0f;
    float fogEnd = 140.0f;
    float shadowStrength = 1.0f;  // scales every blob shadow's darkness
};

enum class PatternKind { None, Stripes, Checker, Dots, Noise };

// A procedural texture laid over a mesh from above: texture space spans the mesh's bounds in x
// and z, `tiling` repeats it and `offset` slides it (scrolling makes water or lava flow).
// Stripes run along z and repeat along x.
struct SurfacePattern {
    PatternKind kind = PatternKind::None;
    glm::vec4 color1{1.0f};
    glm::vec4 color2{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec2 tiling{1.0f};
    glm::vec2 offset{0.0f};
    glm::vec2 boundsMin{-0.5f};
    glm::vec2 boundsSize{1.0f};
};

struct DrawItem {
    MeshId mesh = NO_MESH;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};  // alpha below 1 draws it see-through, after the solid ones
    // With a pattern, its two colours replace `color` (whose alpha still decides see-through).
    SurfacePattern pattern;
    float emissive = 0.0f;  // 1 shows the colour unlit
    // Reach from `model`'s origin in world units: big things draw last, and an item whose sphere
    // lies wholly outside the view is not drawn.
    float radius = 0.0f;
};

// A soft dark disc on the ground, centred at `position`.
struct BlobShadow {
    glm::vec3 position{0.0f};
    float radius = 1.0f;
    float strength = 0.45f;
};

// A strip laid on the ground through `points` (oldest first), e.g. a skid mark; its colour runs
// from the tail (oldest) to the head (newest).
struct Ribbon {
    uint32_t first = 0;  // its points are RenderFrame::ribbonPoints[first, first + count)
    uint32_t count = 0;
    float width = 0.3f;
    glm::vec4 headColor{0.1f, 0.1f, 0.1f, 0.6f};
    glm::vec4 tailColor{0.1f, 0.1f, 0.1f, 0.0f};
};

enum class SpriteShape : uint8_t { Soft, Disc, Square };

// A camera-facing sprite.
struct Sprite {
    glm::vec3 position{0.0f};
    float size = 0.2f;  // world units across
    glm::vec4 color{1.0f};
    float rotation = 0.0f;  // degrees, in the screen plane
    SpriteShape shape = SpriteShape::Soft;
};

// Text hung at a world point, drawn facing the camera at a fixed pixel size. The text is not
// copied: it must live until the frame is drawn (a label's own text component does).
struct WorldLabel {
    glm::vec3 position{0.0f};
    std::string_view text;
    float size = 28.0f;  // pixels
    glm::vec4 color{1.0f};
    // When wider than 0, the box (pixels) the text is shrunk to fit, down to minSize.
    glm::vec2 box{0.0f};
    float minSize = 0.0f;
};

// Everything one 3D frame shows, as plain data. Keep one and Clear() it each frame so that
// its lists keep their storage.
struct RenderFrame {
    bool drawScene = true;  // false: no camera, only the interface is drawn
    CameraView camera;
    Environment environment;
    std::vector<DrawItem> items;
    std::vector<BlobShadow> shadows;
    std::vector<Ribbon> ribbons;
    std::vector<glm::vec3> ribbonPoints;  // all ribbons' points in one list, so frames reuse it
    std::vector<Sprite> sprites;
    std::vector<WorldLabel> labels;

    // The points of a ribbon, oldest first.
    std::span<const glm::vec3> PointsOf(const Ribbon& r) const {
        return {ribbonPoints.data() + r.first, r.count};
    }

    void Clear() {
        items.clear();
        shadows.clear();
        ribbons.clear();
        ribbonPoints.clear();
        sprites.clear();
        labels.clear();
    }
};

}  // namespace eng
