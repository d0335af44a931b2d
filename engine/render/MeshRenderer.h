// Draws a procedural mesh with materials. `sharedMaterials` are the shared assets; the first
// read of `materials()` replaces them with copies of this renderer's own.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/PrimitiveShape.h"

namespace eng {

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

private:
    std::vector<std::shared_ptr<Material>> ownCopies;  // held, so that no address is reused
    std::shared_ptr<const MeshData> built;
};

}  // namespace eng
