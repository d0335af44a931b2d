// Turns the scene's drawable components into a RenderFrame: mesh renderers in their materials'
// colours and textures at their interpolated poses, trails as ground ribbons, particle effects
// as sprites, a blob shadow under every moving body and the name labels (texts outside any
// canvas) over their objects.
#pragma once
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace eng {

class Engine;
class GameObject;
struct MeshData;

class SceneExtractor {
public:
    // Gives the renderer's id for a CPU mesh; called once per distinct mesh.
    using MeshUploader = std::function<MeshId(const MeshData&)>;

    void Extract(Engine& engine, RenderFrame& frame, const MeshUploader& upload, float alpha);
    size_t MeshCount() const { return meshes.size(); }

    // Ground marks lie at most this far below a body; further down it casts none.
    static constexpr float SHADOW_REACH = 6.0f;
    // Trail points further apart than this were not driven between (a respawn, a teleport).
    static constexpr float MAX_RIBBON_STEP = 3.0f;

private:
    void Visit(GameObject& object, Engine& engine, RenderFrame& frame, const MeshUploader& upload,
               float alpha);

    // GPU copies of the shared CPU meshes, which live for the run.
    std::unordered_map<const MeshData*, MeshId> meshes;
    std::vector<GameObject*> roots;
    float screenHeight = 720.0f;
};

}  // namespace eng
