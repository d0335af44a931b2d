// Template and scene files as a player's damaged or edited install could hold them: any bytes
// must give a loaded template or a clear error, never a crash or a half-checked tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/core/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Templates refer to the real materials, meshes and other templates by path.
    static eng::AssetLibrary library;
    // Read as the game reads its files: deep nesting is refused here, before any value is built.
    nlohmann::json document;
    std::string error;
    if (!eng::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), document, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (bool scene : {false, true}) {
        eng::LoadResult<eng::Template> r = eng::Template::Parse(document, "fuzz.json", library, scene);
        // Every refusal says why; every loaded template is a whole tree (a scene may be empty).
        if (!r && r.error.empty()) std::abort();
        if (r && !scene && r.asset->NodeCount() == 0) std::abort();
    }
    return 0;
}
