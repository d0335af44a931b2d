/*
 * Walks the active objects outside canvases from the roots down and appends what they show to the
 * frame's lists. Extract sets up what the walk shares (label scale, physics system, frame number),
 * Visit finds an object's drawable components and one pose for them, and the Add methods turn
 * these into frame entries. Mesh ids are cached between frames; view meshes not drawn in the
 * current walk hand theirs to a spare list at the end. The frame's camera must be filled in before
 * Extract, since view meshes are chosen by it.
 */
#include "engine/render/SceneExtractor.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace eng {

namespace {

glm::vec4 Rgba(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

PatternKind PatternOf(TexturePattern p) {
    switch (p) {
        case TexturePattern::Checker:
            return PatternKind::Checker;
        case TexturePattern::Stripes:
            return PatternKind::Stripes;
        case TexturePattern::Dots:
            return PatternKind::Dots;
        case TexturePattern::Noise:
            return PatternKind::Noise;
    }
    return PatternKind::None;
}

// A blob a little wider than the body's first mesh, which grows with the body's scale.
float ShadowRadius(const GameObject& object) {
    float extent = 1.0f;
    if (MeshRenderer* mr = object.GetComponentInChildren<MeshRenderer>()) {
        // Half the larger ground side at world scale, with the sign of a mirrored scale dropped. A
        // mesh 1.8 by 3.4 at scale 1 gives 1.7, then 1.7 * 1.15 = 1.955; with no mesh the radius
        // is 1.15.
        const Vec3 size = mr->Mesh().bounds.Size() * mr->GetTransform().lossyScale();
        extent = std::max(std::abs(size.x), std::abs(size.z)) * 0.5f;
    }
    return std::max(extent * 1.15f, 0.3f);
}

Mat4 DrawMatrix(const GameObject& object, const PhysicsSystem* physics, float alpha) {
    return physics ? physics->PresentationMatrix(object, alpha) : object.GetTransform().LocalToWorld();
}

}  // namespace

void SceneExtractor::Extract(Engine& engine, RenderFrame& frame, const MeshUploader& upload, float alpha) {
    // World labels are sized like the interface: against a 1080-line screen, and on a narrow one
    // against a 1520-unit-wide screen, so a tag never takes a larger share of a tall window.
    constexpr float LABEL_LINES = 1080.0f, LABEL_MIN_WIDTH = 1520.0f;
    // At 1920 by 1080 the height decides and the unit is 1; at 1080 by 1920 it is min(1.78, 0.71),
    // so the width does. The floor of 1 pixel keeps the unit above zero when a size is 0.
    labelUnit = std::min(static_cast<float>(std::max(engine.input.screenHeight, 1)) / LABEL_LINES,
                         static_cast<float>(std::max(engine.input.screenWidth, 1)) / LABEL_MIN_WIDTH);
    physics = engine.FindSystem<PhysicsSystem>();
    roots = engine.GetScene().Roots();
    // Must come before the walk: ViewMeshId stamps each slot it hands out with this number, and
    // the loop below retires the slots left with an older one.
    ++frames;
    for (GameObject* root : roots)
        if (root->activeInHierarchy() && !root->IsDestroyed()) Visit(*root, engine, frame, upload, alpha);
    for (auto it = viewMeshes.begin(); it != viewMeshes.end();) {
        if (it->second.frame == frames) {
            ++it;
            continue;
        }
        spareViewMeshes.push_back(it->second.id);
        it = viewMeshes.erase(it);
    }
}

// A new slot is uploaded even if the view's revision is 0, the value a fresh slot starts with,
// which is why `added` is tested as well. A changed view passes its own id to be overwritten; a
// new one takes a spare if there is one, else NO_MESH.
MeshId SceneExtractor::ViewMeshId(const ViewMesh& view, const MeshUploader& upload) {
    auto [it, added] = viewMeshes.try_emplace(view.mesh);
    ViewSlot& slot = it->second;
    if (added || slot.revision != view.revision) {
        MeshId into = slot.id;
        if (added && !spareViewMeshes.empty()) {
            into = spareViewMeshes.back();
            spareViewMeshes.pop_back();
        }
        slot.id = upload(*view.mesh, into);
        slot.revision = view.revision;
    }
    slot.frame = frames;
    return slot.id;
}

void SceneExtractor::Visit(GameObject& object, Engine& engine, RenderFrame& frame, const MeshUploader& upload,
                           float alpha) {
    // Interface trees are drawn by the interface pass.
    if (object.GetComponent<ui::Canvas>()) return;
    // Each looked up once: a look-up walks the object's components with a cast for each.
    MeshRenderer* const renderer = object.GetComponent<MeshRenderer>();
    TrailRenderer* const trail = object.GetComponent<TrailRenderer>();
    ParticleEffect* const fx = object.GetComponent<ParticleEffect>();
    RigidBody* const body = object.GetComponent<RigidBody>();
    ui::Text* const text = object.GetComponent<ui::Text>();
    if (renderer || trail || fx || body || text) {
        // One pose serves all of the object's parts, so mesh, shadow, ribbon end and label stay
        // together between physics steps; its column 3 is the position.
        const Mat4 model = DrawMatrix(object, physics, alpha);
        if (renderer && renderer->IsActiveAndEnabled()) AddMesh(*renderer, model, frame, upload);
        if (body && body->IsActiveAndEnabled() && !body->isKinematic() && physics)
            AddShadow(object, Vec3(model[3]), frame);
        if (trail && trail->IsActiveAndEnabled()) AddRibbons(*trail, Vec3(model[3]), frame);
        if (fx && fx->IsPlaying()) AddSprites(*fx, frame);
        if (text && text->IsActiveAndEnabled() && !text->text().empty())
            AddLabel(object, *text, Vec3(model[3]), frame);
    }
    for (Transform* child : object.GetTransform().Children()) {
        GameObject& c = child->Object();
        if (c.activeInHierarchy() && !c.IsDestroyed()) Visit(c, engine, frame, upload, alpha);
    }
}

void SceneExtractor::AddMesh(MeshRenderer& mr, const Mat4& model, RenderFrame& frame,
                             const MeshUploader& upload) {
    const MeshData& data = mr.Mesh();
    DrawItem item;
    const ViewMesh view = mr.viewMesh ? mr.viewMesh(frame.camera) : ViewMesh{};
    if (view.mesh) {
        item.mesh = ViewMeshId(view, upload);
    } else {
        // Keyed by address, so renderers with the same MeshData share one upload, and data edited
        // in place afterwards is not sent again.
        auto [it, added] = meshes.try_emplace(&data, NO_MESH);
        if (added) it->second = upload(data, NO_MESH);
        item.mesh = it->second;
    }
    item.model = model;
    // The radius is measured from the model's origin, not the middle of the bounds, so the farther
    // side counts on each axis: bounds (-1, 0, -2) to (1, 3, 2) give reach (1, 3, 2) and a radius
    // of about 3.74. A view mesh gets the shared mesh's radius too, so it should not reach beyond
    // it.
    const Vec3 reach = glm::max(glm::abs(data.bounds.min), glm::abs(data.bounds.max)) *
                       glm::abs(mr.GetTransform().lossyScale());
    item.radius = glm::length(reach);
    if (const Material* m = mr.sharedMaterial()) {
        item.color = Rgba(m->color);
        if (m->hasMainTexture) {
            const ProceduralTexture& tex = m->mainTexture;
            item.pattern.kind = PatternOf(tex.pattern);
            // The pattern's colours are tinted by the main colour, as a texture would be.
            item.pattern.color1 = Rgba(tex.colorA) * item.color;
            item.pattern.color2 = Rgba(tex.colorB) * item.color;
            item.pattern.tiling = tex.tiling;
            item.pattern.offset = m->mainTextureOffset;
            item.pattern.boundsMin = {data.bounds.min.x, data.bounds.min.z};
            item.pattern.boundsSize = {data.bounds.Size().x, data.bounds.Size().z};
        }
    }
    frame.items.push_back(item);
}

void SceneExtractor::AddShadow(const GameObject& object, const Vec3& at, RenderFrame& frame) const {
    // The ray starts inside the body itself; look through bodies down to the first static ground.
    RaycastHit hit;
    Vec3 from = at + Vec3(0, 0.2f, 0);
    bool ground = false;
    for (int k = 0; k < 4 && !ground; ++k) {
        // Distance still allowed, counted from `at` and not from the ray's start. The first ray
        // starts 0.2 above and gets 6.2; after a body hit 1 below `at`, the next starts 1.01 below
        // and gets 4.99. Four hits on bodies in a row end the search with no shadow.
        const float left = SHADOW_REACH - (at.y - from.y);
        if (left <= 0 || !physics->Raycast(from, Vec3(0, -1, 0), left, Layers::EVERYTHING, &hit)) break;
        ground = !hit.rigidbody;
        from = hit.point - Vec3(0, 0.01f, 0);
    }
    if (!ground) return;
    // The ray starts above `at`, so ground can be hit above it; that counts as height 0. At height
    // 3 the fade is 0.5 and the last value 0.25.
    const float height = std::max(0.0f, at.y - hit.point.y);
    const float fade = std::clamp(1.0f - height / SHADOW_REACH, 0.0f, 1.0f);
    frame.shadows.push_back({hit.point, ShadowRadius(object), 0.5f * fade});
}

void SceneExtractor::AddRibbons(const TrailRenderer& trail, const Vec3& at, RenderFrame& frame) {
    const auto& points = trail.Points();
    if (points.empty()) return;
    const auto first = static_cast<uint32_t>(frame.ribbonPoints.size());
    for (const auto& p : points) frame.ribbonPoints.push_back(p.position);
    if (trail.emitting) frame.ribbonPoints.push_back(at);
    const auto total = static_cast<uint32_t>(frame.ribbonPoints.size()) - first;
    // The newest end wears the start colour, the oldest the end colour. A jump between two
    // points (the car was put somewhere else) splits the mark there, so no line is drawn across
    // the arena.
    const glm::vec4 tail = Rgba(trail.endColor), head = Rgba(trail.startColor);
    // Colours go by the index in the whole trail, so a split does not restart the fade. A single
    // point would divide by zero and takes the start colour instead.
    const auto colorAt = [&](uint32_t i) {
        return total > 1 ? glm::mix(tail, head, static_cast<float>(i) / static_cast<float>(total - 1)) : head;
    };
    uint32_t start = 0;
    // The test i == total closes the last run and, coming first, keeps the distance from reading
    // past the end. Five points with a jump between the third and fourth give runs of 3 and 2,
    // coloured 0 to 0.5 and 0.75 to 1 along the fade.
    for (uint32_t i = 1; i <= total; ++i) {
        const bool end = i == total || glm::distance(frame.ribbonPoints[first + i - 1],
                                                     frame.ribbonPoints[first + i]) > MAX_RIBBON_STEP;
        if (!end) continue;
        Ribbon& ribbon = frame.ribbons.emplace_back();
        ribbon.first = first + start;
        ribbon.count = i - start;
        ribbon.width = trail.width;
        ribbon.tailColor = colorAt(start);
        ribbon.headColor = colorAt(i - 1);
        start = i;
    }
}

void SceneExtractor::AddSprites(const ParticleEffect& fx, RenderFrame& frame) {
    // Spinning pieces are confetti; the rest are soft puffs and sparks.
    const SpriteShape shape = fx.spinSpeed != 0.0f ? SpriteShape::Square : SpriteShape::Soft;
    for (int i = 0; i < fx.count; ++i) {
        // The count covers dead particles too, so those are passed over here.
        const ParticleEffect::Particle p = fx.Sample(i);
        if (!p.alive) continue;
        frame.sprites.push_back({p.position, p.size, Rgba(p.color), p.spin, shape});
    }
}

void SceneExtractor::AddLabel(const GameObject& object, const ui::Text& text, const Vec3& at,
                              RenderFrame& frame) const {
    // A best-fit label keeps within its rect's size.
    const float unit = labelUnit;
    WorldLabel& label = frame.labels.emplace_back(
        WorldLabel{at, text.text(), static_cast<float>(text.fontSize) * unit, Rgba(text.color)});
    // Without a rect or best fit, the box and smallest size keep WorldLabel's defaults. Both are
    // scaled by the font's unit: at 0.5, a 200 by 60 rect becomes 100 by 30 pixels.
    if (const auto* rect = object.GetComponent<ui::RectTransform>(); rect && text.bestFit) {
        label.box = glm::vec2(rect->sizeDelta.x, rect->sizeDelta.y) * unit;
        label.minSize = static_cast<float>(text.minFontSize) * unit;
    }
}

}  // namespace eng
