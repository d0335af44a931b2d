/*
 * Supplies a renderer with its materials and its built mesh, both made on first request. Meshes
 * are cached by shape for all renderers, while material copies belong to one renderer. It also
 * registers the reader that turns a template's JSON into a shape.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "engine/assets/ValueReaders.h"
#include "engine/core/Reflection.h"

namespace eng {

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    for (auto& m : sharedMaterials) {
        // Empty slots stay empty, and copies made earlier are kept. A shared material assigned
        // later is not among them, so the next read copies it too.
        if (!m || std::find(ownCopies.begin(), ownCopies.end(), m) != ownCopies.end()) continue;
        m = m->CreateInstance();
        ownCopies.push_back(m);
    }
    return sharedMaterials;
}

Material* MeshRenderer::material() {
    auto& m = materials();
    return m.empty() ? nullptr : m[0].get();
}

const MeshData& MeshRenderer::Mesh() {
    if (!built) {
        // Meshes live for the run; a car's dozen parts share a handful of shapes.
        static std::map<std::string, std::shared_ptr<const MeshData>> cache;
        auto& slot = cache[PrimitiveKey(mesh)];
        if (!slot) slot = std::make_shared<const MeshData>(BuildMesh(mesh));
        built = slot;
    }
    return *built;
}

uint64_t MeshRenderer::NewViewMeshRevision() {
    // The first value handed out is 1, which leaves 0 to a ViewMesh with no revision set.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

void MeshRenderer::SetMesh(const PrimitiveShape& shape) {
    mesh = shape;
    // Mesh() keeps its result until this reset, so a shape changed after the first build has to
    // come through here.
    built.reset();
}

namespace {
// A mesh in a template: {"kind": "box", "size": [1, 2, 3]} with the kind's own parameters.
bool ReadPrimitive(PrimitiveShape& out, const nlohmann::json& v, std::string& expected) {
    auto kind = v.is_object() ? v.find("kind") : v.end();
    if (!v.is_object() || kind == v.end() || !kind->is_string()) {
        expected = "a mesh {\"kind\": box|roundedBox|cylinder|wedge|sphere|disc|ring, ...parameters}";
        return false;
    }
    std::string error;
    auto shape = ParsePrimitive(kind->get_ref<const std::string&>(), v, error, "kind");
    if (!shape) {
        expected = "a valid mesh (" + error + ")";
        return false;
    }
    // Written only on success; a rejected value leaves the target as it was.
    out = *shape;
    return true;
}

// The comma expression runs the registration while the program's static objects are initialised.
const bool primitiveReader = (RegisterValueReader<PrimitiveShape>(ReadPrimitive), true);
}  // namespace

ENG_REGISTER_COMPONENT(MeshRenderer, [](TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh).Field("sharedMaterials", &MeshRenderer::sharedMaterials);
});

}  // namespace eng
