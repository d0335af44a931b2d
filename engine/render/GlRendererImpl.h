// The OpenGL renderer's inside, shared by its .cpp files (engine-private): the GPU copies of
// meshes, the programs, the per-frame state and the passes of a frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/GlProgram.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/ViewVolume.h"

namespace eng {

struct EffectVertex {
    glm::vec3 pos;
    glm::vec4 color;
    glm::vec3 uvShape;
};

// A mesh on the GPU, with the data it was filled from kept beside it, so that it can be filled
// again after a lost context took its buffers.
struct GpuMesh {
    GlVertexArray vao;
    GlBuffer vertices;
    GlBuffer indices;
    GLsizei count = 0;
    Bounds bounds;                  // of the positions uploaded
    std::vector<float> vertexData;  // interleaved positions and normals
    std::vector<uint32_t> indexData;
};

// Hands the mesh's kept data to its buffers.
void SendMesh(GpuMesh& gpu);

// A vertex of the plain meshes' batch: placed in the world, with its mesh's colour and glow.
struct BatchVertex {
    glm::vec3 pos;
    glm::vec3 normal;
    glm::vec4 color;
    float emissive;
};

// One draw of a pass: a mesh of its own (`item`, which wears a pattern), or a run of the batch's
// indices holding plain meshes one after the other.
struct MeshDraw {
    const DrawItem* item = nullptr;
    const GpuMesh* mesh = nullptr;
    GLsizei first = 0, count = 0;  // of the batch's indices
    bool fogged = false;
};

// A mesh to be drawn this frame, in the order of its pass.
struct SortedItem {
    float key = 0.0f;
    int group = 0;  // drawn before higher groups whatever the key
    const DrawItem* item = nullptr;
    const GpuMesh* mesh = nullptr;
    bool fogged = false;
};

struct LitProgram {
    // What the draw of a patterned mesh sets; the rest is set once per frame.
    static constexpr const char* PER_DRAW[] = {"uModel",         "uNormalMat",    "uColor",
                                               "uEmissive",      "uColor1",       "uColor2",
                                               "uPatternBounds", "uPatternXform", "uPattern"};
    GlProgram program;
    GLint viewProj = -1, model = -1, normalMat = -1, color = -1, color1 = -1, color2 = -1, pattern = -1,
          patternBounds = -1, patternXform = -1, emissive = -1, toSun = -1, sunColor = -1, ambSky = -1,
          ambGround = -1, camPos = -1, fogColor = -1, fog = -1;

    bool Build(const char* name, bool patterned, bool fogged, std::string& error);
};

struct GlRenderer::Impl {
    // By pattern (plain, patterned), then fog (none, fogged).
    LitProgram lit[2][2];
    const LitProgram* current = nullptr;
    GlProgram sky;
    GlProgram effects[2];  // without fog, fogged
    GlProgram floor;       // built the first time a floor frame is asked for
    // Per-frame view, light and fog, set on a lit program when it is first used in a frame.
    glm::mat4 viewProj{1.0f};
    glm::vec3 toSun{0, 1, 0};
    glm::vec2 fogScaleBias{0.0f};
    const Environment* env = nullptr;
    glm::vec3 camPos{0.0f};
    ViewVolume view{};
    uint64_t frameNumber = 0;
    uint64_t litFrame[2][2] = {};  // the frame each lit program last had its per-frame uniforms
    std::unordered_map<MeshId, std::unique_ptr<GpuMesh>> meshes;
    std::unordered_map<std::string, MeshId> primitives;
    MeshId nextId = 1;
    GlVertexArray emptyVao;
    GlVertexArray effectVao;
    GlBuffer effectVbo;
    size_t effectCapacity = 0;
    std::vector<EffectVertex> effectVerts;
    std::vector<SortedItem> opaque;
    std::vector<SortedItem> transparent;
    std::vector<MeshDraw> opaqueDraws;
    std::vector<MeshDraw> transparentDraws;
    // Plain meshes of the frame in one vertex list: a draw of its own costs a software rasteriser
    // far more than moving the mesh's vertices into the world.
    std::vector<BatchVertex> batchVerts;
    std::vector<uint32_t> batchIndices;
    GlVertexArray batchVao;
    GlBuffer batchVbo;
    GlBuffer batchIbo;
    size_t batchVboCapacity = 0, batchIboCapacity = 0;
    bool timePasses = false;
    PassTimes passTimes;
    PassTime passStart;

    // The programs, and the effect batch's vertex layout: what Create makes and a rebuild makes again.
    bool BuildGpuState(std::string& error);

    // Closes a timed part: waits for the GPU and books the time since the last mark into `into`.
    void Mark(PassTime* into) {
        if (!timePasses) return;
        glFinish();
        const PassTime now = PassTime::Now();
        if (into) *into = now.Since(passStart);
        passStart = now;
    }

    // The passes of a frame, in order, after the clear.
    void BeginFrame(const RenderFrame& frame, glm::ivec2 viewport);
    void DrawOpaquePass(const RenderFrame& frame);
    void DrawSkyPass(const RenderFrame& frame);
    void DrawTranslucentPass(const RenderFrame& frame);

    // Lit meshes (GlLitMeshes.cpp).
    void UseLit(int patterned, int fogged);
    // Whether any pixel of the mesh in view lies in the fog.
    bool Fogged(const DrawItem& item, const GpuMesh& mesh) const;
    // The draws for `items` in their order: runs of plain meshes with the same fog merged into
    // the batch, patterned meshes each on their own.
    void PlanDraws(const std::vector<SortedItem>& items, std::vector<MeshDraw>& draws);
    void DrawMeshes(const std::vector<MeshDraw>& draws);
    void DrawPatterned(const DrawItem& item, const GpuMesh& mesh, bool fogged);

    // The effect batch (GlEffects.cpp): ground marks and sprites as quads in `effectVerts`.
    void BuildGroundMarks(const RenderFrame& frame, const glm::vec4 (&planes)[6]);
    void BuildParticles(const RenderFrame& frame, const glm::vec4 (&planes)[6]);
    // Puts the effect program for the batch's vertices [first, first + count) in use.
    void UseEffects(size_t first, size_t count);
};

}  // namespace eng
