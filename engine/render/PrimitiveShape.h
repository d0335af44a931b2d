#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/render/MeshData.h"

namespace eng {

enum class PrimitiveKind { Box, RoundedBox, Cylinder, Wedge, Sphere, Disc, Ring };

// A procedural mesh named by kind and parameters, as a mesh renderer in a template names it.
// Each kind reads only its own fields:
//   box: size                 roundedBox: size, radius, segments      wedge: size
//   cylinder: radius, radiusTop, height, segments                     disc: radius, segments
//   sphere: radius, segments, rings                                   ring: radius, innerRadius, height,
//   segments
struct PrimitiveShape {
    PrimitiveKind kind = PrimitiveKind::Box;
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float radiusTop = 0.5f;
    float innerRadius = 0.25f;
    float height = 1.0f;
    int segments = 16;
    int rings = 8;
};

// Kind names as templates spell them ("box", "roundedBox", ...).
std::string_view PrimitiveKindName(PrimitiveKind kind);
std::optional<PrimitiveKind> PrimitiveKindFromName(std::string_view name);

// Reads the parameters of `kind` from a JSON object; absent keys take the kind's defaults.
// On bad input returns nothing and sets `error` to one line naming the key and what was expected.
// `ownKey`, when given, is a key of `params` that is not a parameter (a template's "kind").
std::optional<PrimitiveShape> ParsePrimitive(std::string_view kind, const nlohmann::json& params,
                                             std::string& error, std::string_view ownKey = {});

MeshData BuildMesh(const PrimitiveShape& shape);

// Parse and build in one call.
std::optional<MeshData> BuildPrimitive(std::string_view kind, const nlohmann::json& params,
                                       std::string& error);

// Text that is equal for two shapes exactly when they build the same mesh; a mesh cache key.
std::string PrimitiveKey(const PrimitiveShape& shape);

}  // namespace eng
