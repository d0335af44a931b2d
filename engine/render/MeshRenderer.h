// Draws a procedural mesh with materials. `sharedMaterials` are the shared assets; the first
// read of `materials()` replaces them with copies of this renderer's own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/CameraView.h"
#include "engine/render/Material.h"
#include "engine/render/PrimitiveShape.h"

namespace eng {

// A mesh made for the one view about to be drawn, in place of a renderer's own: a big surface
// without the part that the view cannot see, say. It lies within the renderer's own mesh, whose
// bounds still place the pattern and the culling sphere, so the surface looks the same.
struct ViewMesh {
    const MeshData* mesh = nullptr;  // nullptr draws the renderer's own mesh
    // Names the contents: a new value from MeshRenderer::NewViewMeshRevision() whenever they
    // change, so the renderer uploads them again only then.
    uint64_t revision = 0;
};

class MeshRenderer : public Component {
    ENG_COMPONENT(MeshRenderer)
public:
    PrimitiveShape mesh;
    std::vector<std::shared_ptr<Material>> sharedMaterials;

    // This renderer's own copies, made on first read ("<name> (Instance)").
    const std::vector<std::shared_ptr<Material>>& materials();
    // The first of materials(), or nullptr when there is none.
    Material* material();
    Material* sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0].get(); }

    // The built mesh, shared by every renderer with the same shape.
    const MeshData& Mesh();
    void SetMesh(const PrimitiveShape& shape);

    // Asked each time the scene is drawn, with the view it is drawn from; empty draws Mesh().
    // Set while it runs by a component of the same object; templates do not hold it.
    std::function<ViewMesh(const CameraView& view)> viewMesh;
    // A revision no view mesh of this run has had before.
    static uint64_t NewViewMeshRevision();

private:
    std::vector<std::shared_ptr<Material>> ownCopies;  // held, so that no address is reused
    std::shared_ptr<const MeshData> built;
};

}  // namespace eng
