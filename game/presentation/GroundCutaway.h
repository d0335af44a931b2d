// Sits on the ground disc under the arena and leaves out of it, for each view, the part the
// arena's top hides from the eye. The ground lies far below a track that covers most of the
// screen in play, and a software rasteriser pays for every covered pixel even where the track in
// front wins the depth test. Seen from above, the track's top disc hides a disc of the ground:
// its shadow cast from the eye. The ground is drawn without that shadow, but with the shadow of
// the track's hole, through which the ground can be seen. Whenever that does not hold (no match,
// an eye at or below the track, a shadow reaching past the ground's edge) the whole disc is drawn.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/CameraView.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"

namespace kurvo {

// A ground disc and the flat cover over it, in the ground's own space (the disc at y = 0).
struct GroundCover {
    float groundRadius = 0.0f;  // the disc's rim points, as the disc mesh is built
    int groundSegments = 0;
    glm::vec2 centre{0.0f};   // the cover's centre over the ground (x, z)
    float height = 0.0f;      // how far above the ground the cover lies
    float radius = 0.0f;      // every point of the cover nearer its centre than this hides
    float holeRadius = 0.0f;  // ... except those nearer than this: the hole

    bool operator==(const GroundCover&) const = default;
};

// The ground disc less the part that the cover hides from `eye` (ground space), into `out`
// (flat faces up, the disc's own rim points). False when the eye is not above the cover or the
// cover's shadow does not lie well inside the disc; `out` then holds nothing to draw.
bool BuildUncoveredGround(const GroundCover& cover, const glm::vec3& eye, eng::MeshData& out);

class GroundCutaway : public eng::Component {
    ENG_COMPONENT(GroundCutaway)
public:
    // What the cover is trusted with, kept off the track's edge and its hole's edge (metres).
    static constexpr float EDGE_MARGIN = 0.25f;
    // How far above the track the eye must be: below about this the near plane may cut the
    // track away in front of the eye, and the ground would show there.
    static constexpr float MIN_EYE_HEIGHT = 1.0f;
    static constexpr float NEAR_PLANES_ABOVE = 4.0f;

    void OnEnable() override;
    void OnDisable() override;

    // The ground's mesh for `view`, or null for the whole disc; Revision() names its contents.
    const eng::MeshData* MeshFor(const eng::CameraView& view);
    uint64_t Revision() const { return revision; }

private:
    // The current match's track surface ("Surface" below its track), when there is one.
    eng::MeshRenderer* TrackSurface();

    eng::Ref<eng::MeshRenderer> surface;
    eng::Ref<eng::GameObject> surfaceOf;  // the track it was found on
    eng::MeshData cut;
    uint64_t revision = 0;
    bool built = false;
    GroundCover builtCover;
    glm::vec3 builtEye{0.0f};
};

}  // namespace kurvo
