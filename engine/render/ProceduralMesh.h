#pragma once
#include <glm/vec3.hpp>

#include "engine/render/MeshData.h"

namespace eng {

// Low-poly primitives, centred on their own origin, in the engine's left-handed space (y up).
// Round shapes run around the y axis; `segments` counts the facets around it.

// Box of full extents `size`.
MeshData BuildBox(const glm::vec3& size);
// Box whose edges and corners are rounded with `radius`; each quarter arc has `segments` facets.
MeshData BuildRoundedBox(const glm::vec3& size, float radius, int segments);
// Cylinder (or cone / frustum when the radii differ) of `height` along y.
MeshData BuildCylinder(float radius, float radiusTop, float height, int segments);
// Ramp with a square foot `size.x` by `size.z`, rising from the -z edge to `size.y` at the +z edge.
MeshData BuildWedge(const glm::vec3& size);
// Latitude-longitude sphere: `segments` around, `rings` from pole to pole.
MeshData BuildSphere(float radius, int segments, int rings);
// Flat disc in the xz plane facing +y.
MeshData BuildDisc(float radius, int segments);
// Point `j` of the `segments` points round a circle of `radius` at height `y` that the round
// shapes are built on (0 is on +x, the next a step towards +z): a mesh meant to meet one of them
// edge to edge uses these exact points.
glm::vec3 RimPoint(float radius, int j, int segments, float y = 0.0f);
// Annulus; `height` 0 gives a flat ring facing +y, otherwise a closed band of that thickness.
MeshData BuildRing(float radius, float innerRadius, float height, int segments);

}  // namespace eng
