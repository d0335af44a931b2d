#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Bitmap.h"
#include "engine/render/MeshData.h"
#include "engine/render/PrimitiveShape.h"
#include "engine/render/RenderFrame.h"

namespace eng {

// Forward renderer for the low-poly look: flat-lit meshes under one sun and a two-colour ambient,
// a sky gradient, distance fog, blob shadows, ground ribbons and camera-facing particles.
// Needs the window's GL context current for its whole life.
class GlRenderer {
public:
    // Time of one part of a frame in milliseconds: wall clock, and CPU time of the whole process
    // (a software rasteriser's threads included), which is the work done whatever the load.
    struct PassTime {
        double wall = 0.0;
        double cpu = 0.0;
        static PassTime Now();
        // The time from `earlier` to this one.
        PassTime Since(const PassTime& earlier) const { return {wall - earlier.wall, cpu - earlier.cpu}; }
    };
    // The parts of the last Render(); filled only while TimePasses(true): every part then waits
    // for the GPU, which makes frames slower.
    struct PassTimes {
        PassTime opaque;       // solid meshes
        PassTime sky;          // the gradient where nothing solid was drawn
        PassTime translucent;  // ground marks, see-through meshes and sprites
    };

    static std::unique_ptr<GlRenderer> Create(std::string& error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Meshes live on the GPU until released; ids are never reused.
    MeshId UploadMesh(const MeshData& mesh);
    // Gives mesh `id` new contents and returns `id`; an unknown id (NO_MESH) uploads a new mesh
    // and returns its id. For meshes that change while they are drawn.
    MeshId ReplaceMesh(MeshId id, const MeshData& mesh);
    void ReleaseMesh(MeshId id);
    // The mesh of a primitive, built and uploaded the first time it is asked for.
    MeshId PrimitiveMesh(const PrimitiveShape& shape);
    size_t MeshCount() const;

    // Draws the frame into the current framebuffer over the whole `viewport` (pixels).
    void Render(const RenderFrame& frame, glm::ivec2 viewport);
    // Clears colour and depth only.
    void Clear(const glm::vec4& color, glm::ivec2 viewport);
    // Clears, then covers the viewport once with one depth-tested triangle of a one-colour
    // program: the least any frame that fills the screen costs (benchmarks set frames against it).
    // False, with the compiler's word in `error`, when that program does not build.
    bool DrawFloorFrame(glm::ivec2 viewport, std::string& error);
    // Waits until the GPU has drawn everything asked so far (honest timings in benchmarks).
    void Finish() const;
    // For measuring where a frame's time goes (benchmarks only).
    void TimePasses(bool on);
    const PassTimes& LastPassTimes() const;
    // Reads back what has been drawn so far (call before presenting).
    Bitmap ReadPixels(glm::ivec2 viewport) const;
    // The uniforms a mesh's draw sets that the fragment stage of some lit program reads: each
    // such draw makes a software rasteriser store that stage's whole state again. Null when the
    // context cannot tell which stage reads a uniform (before GL 4.3, and on the web).
    std::optional<std::vector<std::string>> DrawUniformsReadPerPixel() const;

    // Makes every GL object again (programs, meshes under their ids, buffers) in the current
    // context, from what the renderer keeps. With `contextLost` the old ones went with their
    // context and are only let go; otherwise they are deleted first.
    bool Rebuild(bool contextLost, std::string& error);

private:
    struct Impl;
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace eng
