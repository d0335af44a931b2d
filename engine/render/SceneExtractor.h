// Turns the scene's drawable components into a RenderFrame: mesh renderers in their materials'
// colours and textures at their interpolated poses, trails as ground ribbons, particle effects
// as sprites, a blob shadow under every moving body and the name labels (texts outside any
// canvas) over their objects.
#pragma once
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderFrame.h"

namespace eng {

class Engine;
class GameObject;
class MeshRenderer;
class ParticleEffect;
class PhysicsSystem;
class TrailRenderer;
namespace ui {
class Text;
}
struct MeshData;
struct ViewMesh;

class SceneExtractor {
public:
    // Gives the renderer's id for a CPU mesh: called once per distinct shared mesh with `into`
    // NO_MESH, which uploads a new one. A view mesh (MeshRenderer::viewMesh) is uploaded again
    // whenever its revision changes, `into` then naming the mesh whose contents it replaces
    // (the id returned is kept for it).
    using MeshUploader = std::function<MeshId(const MeshData& mesh, MeshId into)>;

    void Extract(Engine& engine, RenderFrame& frame, const MeshUploader& upload, float alpha);
    size_t MeshCount() const { return meshes.size(); }
    // Renderer meshes held for view meshes: those drawn by the last frame and spares for new ones.
    size_t ViewMeshCount() const { return viewMeshes.size() + spareViewMeshes.size(); }

    // Ground marks lie at most this far below a body; further down it casts none.
    static constexpr float SHADOW_REACH = 6.0f;
    // Trail points further apart than this were not driven between (a respawn, a teleport).
    static constexpr float MAX_RIBBON_STEP = 3.0f;

private:
    void Visit(GameObject& object, Engine& engine, RenderFrame& frame, const MeshUploader& upload,
               float alpha);
    // What one object adds to the frame, one kind of drawable each; `model` and `at` are the
    // object's interpolated pose and position.
    void AddMesh(MeshRenderer& renderer, const Mat4& model, RenderFrame& frame, const MeshUploader& upload);
    void AddShadow(const GameObject& object, const Vec3& at, RenderFrame& frame) const;
    static void AddRibbons(const TrailRenderer& trail, const Vec3& at, RenderFrame& frame);
    static void AddSprites(const ParticleEffect& fx, RenderFrame& frame);
    void AddLabel(const GameObject& object, const ui::Text& text, const Vec3& at, RenderFrame& frame) const;

    MeshId ViewMeshId(const ViewMesh& view, const MeshUploader& upload);

    // GPU copies of the shared CPU meshes, which live for the run.
    std::unordered_map<const MeshData*, MeshId> meshes;
    // GPU copies of view meshes, kept while they are drawn. A view mesh missing from a frame
    // gives its renderer mesh to the spares, which new view meshes are uploaded into.
    struct ViewSlot {
        MeshId id = NO_MESH;
        uint64_t revision = 0;
        uint64_t frame = 0;
    };
    std::unordered_map<const MeshData*, ViewSlot> viewMeshes;
    std::vector<MeshId> spareViewMeshes;
    uint64_t frames = 0;
    std::vector<GameObject*> roots;
    PhysicsSystem* physics = nullptr;    // of the engine being extracted
    float labelUnit = 720.0f / 1080.0f;  // pixels per label unit this frame
};

}  // namespace eng
