#include "game/presentation/GroundCutaway.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/render/ProceduralMesh.h"
#include "game/match/GameController.h"

namespace kurvo {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Points round the hole's shadow; the patch drawn there is the polygon around that circle.
constexpr int HOLE_SEGMENTS = 24;
// The shadows keep this far (ground units) inside the ground's rim and the cut's edge.
constexpr float RIM_KEEP = 0.5f;

float Cross(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

// A triangle of the disc faces up (and is drawn from above) when this is positive.
bool FacesUp(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return Cross(a, b, c) > 0.0f;
}

}  // namespace

bool BuildUncoveredGround(const GroundCover& cover, const glm::vec3& eye, eng::MeshData& out) {
    const int n = cover.groundSegments;
    if (n < 3 || cover.groundRadius <= 0.0f || cover.height <= 0.0f) return false;
    if (cover.holeRadius < 0.0f || cover.radius <= cover.holeRadius) return false;
    const float above = eye.y - cover.height;
    if (!(above > 0.0f)) return false;
    // A point of the cover at c + d is seen along the line from the eye, which meets the ground at
    // the cover's shadow: a circle t times as wide round the eye's view of the centre.
    const float t = eye.y / above;
    const glm::vec2 eyeXz{eye.x, eye.z};
    const glm::vec2 centre = eyeXz + (cover.centre - eyeXz) * t;
    const float shadow = cover.radius * t;
    const float hole = cover.holeRadius * t / std::cos(PI / HOLE_SEGMENTS);  // the polygon round it
    // The cut is the polygon inside the shadow's circle; it must lie well inside the ground's
    // own polygon, and the hole's patch well inside the cut.
    const float cutInside = shadow * std::cos(PI / static_cast<float>(n));
    if (!std::isfinite(shadow) ||
        glm::length(centre) + shadow > cover.groundRadius * std::cos(PI / static_cast<float>(n)) - RIM_KEEP)
        return false;
    if (hole > cutInside - RIM_KEEP) return false;

    // Cleared, not replaced: a steady run keeps its storage.
    out.positions.clear();
    out.normals.clear();
    out.indices.clear();
    const glm::vec3 at{centre.x, 0.0f, centre.y};
    // Between the cut and the rim, quad j joins the points j and j + 1 of both circles. The
    // straight lines from the cut's points to the rim's matching points do not cross (the circles
    // between them, each from a point of its line, nest), so each quad is simple; the diagonal is
    // the one that leaves both halves facing up.
    for (int j = 0; j < n; ++j) {
        const int k = (j + 1) % n;
        const glm::vec3 qj = eng::RimPoint(cover.groundRadius, j, n);
        const glm::vec3 qk = eng::RimPoint(cover.groundRadius, k, n);
        const glm::vec3 pj = at + eng::RimPoint(shadow, j, n);
        const glm::vec3 pk = at + eng::RimPoint(shadow, k, n);
        if (FacesUp(pj, pk, qk) && FacesUp(pj, qk, qj)) {
            out.AddTriangle(pj, pk, qk);
            out.AddTriangle(pj, qk, qj);
        } else if (FacesUp(pk, qk, qj) && FacesUp(pk, qj, pj)) {
            out.AddTriangle(pk, qk, qj);
            out.AddTriangle(pk, qj, pj);
        } else {
            return false;
        }
    }
    for (int j = 0; j < HOLE_SEGMENTS; ++j)
        out.AddTriangle(at, at + eng::RimPoint(hole, (j + 1) % HOLE_SEGMENTS, HOLE_SEGMENTS),
                        at + eng::RimPoint(hole, j, HOLE_SEGMENTS));
    out.ComputeBounds();
    return true;
}

void GroundCutaway::OnEnable() {
    if (auto* renderer = GetComponent<eng::MeshRenderer>()) {
        renderer->viewMesh = [self = eng::Ref<GroundCutaway>(this)](const eng::CameraView& view) {
            GroundCutaway* ground = self.Get();
            if (!ground) return eng::ViewMesh{};
            const eng::MeshData* mesh = ground->MeshFor(view);
            return eng::ViewMesh{mesh, ground->Revision()};
        };
    }
}

void GroundCutaway::OnDisable() {
    if (auto* renderer = GetComponent<eng::MeshRenderer>()) renderer->viewMesh = nullptr;
}

eng::MeshRenderer* GroundCutaway::TrackSurface() {
    GameController* match = GameController::Instance();
    eng::GameObject* track = match ? match->environmentTrack.Get() : nullptr;
    if (!track) return nullptr;
    if (surfaceOf != track || !surface) {
        eng::Transform* found = track->GetTransform().Find("Surface");
        surface = found ? found->Object().GetComponent<eng::MeshRenderer>() : nullptr;
        surfaceOf = track;
    }
    return surface.Get();
}

const eng::MeshData* GroundCutaway::MeshFor(const eng::CameraView& view) {
    auto* ground = GetComponent<eng::MeshRenderer>();
    eng::MeshRenderer* track = TrackSurface();
    if (!ground || !track || !track->IsActiveAndEnabled()) return nullptr;
    const eng::PrimitiveShape& disc = ground->mesh;
    const eng::PrimitiveShape& ring = track->mesh;
    if (disc.kind != eng::PrimitiveKind::Disc || ring.kind != eng::PrimitiveKind::Ring) return nullptr;
    // A see-through track is drawn after the ground and hides nothing.
    const eng::Material* look = track->sharedMaterial();
    if (!look || look->color.a < 0.999f) return nullptr;

    // The track's top in the ground's space: it must lie flat over the ground and stay round.
    const eng::Mat4 groundToWorld = GetTransform().LocalToWorld();
    const eng::Mat4 worldToGround = glm::inverse(groundToWorld);
    const eng::Mat4 toGround = worldToGround * track->GetTransform().LocalToWorld();
    const float top = ring.height > 0.0f ? ring.height * 0.5f : 0.0f;
    const glm::vec3 centre(toGround * glm::vec4(0.0f, top, 0.0f, 1.0f));
    const glm::vec3 across(toGround * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    const glm::vec3 along(toGround * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    const glm::vec3 groundUp = glm::normalize(glm::vec3(groundToWorld * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)));
    const float scale = glm::length(across);
    const bool flatAndRound = groundUp.y > 0.9999f && scale > 0.0f && std::abs(across.y) < 1e-4f * scale &&
                              std::abs(along.y) < 1e-4f * scale &&
                              std::abs(glm::length(along) - scale) < 1e-4f * scale &&
                              std::abs(glm::dot(across, along)) < 1e-4f * scale * scale;
    if (!flatAndRound) return nullptr;
    // The near plane cuts away what lies closer than it; the eye must be well above the track.
    const float topWorld = glm::vec3(groundToWorld * glm::vec4(centre, 1.0f)).y;
    if (view.position.y - topWorld < std::max(MIN_EYE_HEIGHT, NEAR_PLANES_ABOVE * view.nearPlane))
        return nullptr;

    GroundCover cover;
    cover.groundRadius = disc.radius;
    cover.groundSegments = disc.segments;
    cover.centre = {centre.x, centre.z};
    cover.height = centre.y;
    // The track's top is a polygon round its circle, its hole the polygon inside the hole's.
    const float segments = static_cast<float>(std::max(ring.segments, 3));
    cover.radius = (ring.radius * std::cos(PI / segments) - EDGE_MARGIN) * scale;
    cover.holeRadius = (ring.innerRadius + EDGE_MARGIN) * scale;
    const glm::vec3 eye(worldToGround * glm::vec4(view.position, 1.0f));
    if (built && cover == builtCover && eye == builtEye) return &cut;
    built = BuildUncoveredGround(cover, eye, cut);
    if (!built) return nullptr;
    builtCover = cover;
    builtEye = eye;
    revision = eng::MeshRenderer::NewViewMeshRevision();
    return &cut;
}

ENG_REGISTER_COMPONENT(GroundCutaway, [](eng::TypeBuilder<GroundCutaway>&) {});

}  // namespace kurvo
