// The "audio" asset kind: "@audio/Go" is the clip synthesized from assets/audio/Go.json.
#include <filesystem>

#include "engine/assets/AssetLibrary.h"
#include "engine/audio/ClipRecipe.h"
#include "engine/audio/Synthesizer.h"

namespace eng {

namespace {

std::shared_ptr<Asset> LoadClip(const AssetSource& source, std::string& error) {
    nlohmann::json document;
    if (!ReadJsonFile(source, document, error)) return nullptr;
    RecipeParse parsed =
        ReadClipRecipe(document, std::filesystem::path(source.path).filename().string(), source.file);
    if (!parsed.Ok()) {
        error = parsed.error;
        return nullptr;
    }
    // Loading goes on while the clip is made; its first use waits for it.
    return SynthesizeClipInBackground(std::move(parsed.recipes.front()));
}

}  // namespace

ENG_REGISTER_ASSET_KIND(std::string(RECIPE_FOLDER), std::string(RECIPE_EXTENSION), LoadClip);

}  // namespace eng
