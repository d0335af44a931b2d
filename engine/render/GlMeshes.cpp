// Meshes on the GPU: uploaded, filled again, released, and the primitives' shared meshes.
#include <algorithm>

#include "engine/render/GlRendererImpl.h"

namespace eng {

// Hands the mesh's kept data to its buffers.
void SendMesh(GpuMesh& gpu) {
    glBindVertexArray(gpu.vao.id);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.id);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu.vertexData.size() * sizeof(float)),
                 gpu.vertexData.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the bound vertex array, so this must happen while
    // the mesh's own array is bound; DrawPatterned then binds only that array before
    // glDrawElements.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.id);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu.indexData.size() * sizeof(uint32_t)),
                 gpu.indexData.data(), GL_STATIC_DRAW);
    // Each vertex is six floats, 24 bytes: position from byte 0, normal from byte 12. AddToBatch
    // steps through the kept data with the same layout, so change both together.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    gpu.count = static_cast<GLsizei>(gpu.indexData.size());
}

namespace {

// Fills a mesh's buffers; its kept data keeps its storage between calls.
void FillMesh(GpuMesh& gpu, const MeshData& mesh) {
    std::vector<float>& interleaved = gpu.vertexData;
    // The copy stays in memory after the upload because AddToBatch reads it to place plain meshes
    // in the world, and Rebuild sends it again to fresh buffers.
    interleaved.clear();
    interleaved.reserve(mesh.positions.size() * 6);
    gpu.bounds = {};
    // Starting from the first position keeps the origin out of the box unless the mesh reaches it;
    // an empty mesh keeps the default bounds.
    if (!mesh.positions.empty()) gpu.bounds.min = gpu.bounds.max = mesh.positions.front();
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3& p = mesh.positions[i];
        gpu.bounds.min = glm::min(gpu.bounds.min, p);
        gpu.bounds.max = glm::max(gpu.bounds.max, p);
        // Positions decide the vertex count: missing normals become straight up, and surplus ones
        // are ignored.
        const glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0.0f, 1.0f, 0.0f);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    gpu.indexData.assign(mesh.indices.begin(), mesh.indices.end());
    SendMesh(gpu);
}

}  // namespace

MeshId GlRenderer::UploadMesh(const MeshData& mesh) {
    auto gpu = std::make_unique<GpuMesh>();
    FillMesh(*gpu, mesh);
    const MeshId id = impl->nextId++;
    impl->meshes.emplace(id, std::move(gpu));
    return id;
}

// A known id keeps its number, so draw items that hold it show the new shape. An unknown id gets a
// new number, which the caller must take from the return value.
MeshId GlRenderer::ReplaceMesh(MeshId id, const MeshData& mesh) {
    const auto it = impl->meshes.find(id);
    if (it == impl->meshes.end()) return UploadMesh(mesh);
    FillMesh(*it->second, mesh);
    return id;
}

void GlRenderer::ReleaseMesh(MeshId id) {
    impl->meshes.erase(id);
    // A cached primitive must go with its mesh, or PrimitiveMesh would keep handing out an id that
    // DrawOpaquePass can't find and skips.
    std::erase_if(impl->primitives, [id](const auto& kv) { return kv.second == id; });
}

// Shapes with equal keys share one mesh, so replacing or releasing the returned id affects every
// user of that shape.
MeshId GlRenderer::PrimitiveMesh(const PrimitiveShape& shape) {
    const std::string key = PrimitiveKey(shape);
    const auto it = impl->primitives.find(key);
    if (it != impl->primitives.end()) return it->second;
    const MeshId id = UploadMesh(BuildMesh(shape));
    impl->primitives.emplace(key, id);
    return id;
}

size_t GlRenderer::MeshCount() const {
    return impl->meshes.size();
}

}  // namespace eng
