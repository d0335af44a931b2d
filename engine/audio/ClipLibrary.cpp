/*
 * Keeps clips in a map by name and fills it from a folder of recipes. Load starts one background
 * synthesis per good recipe and returns without waiting for the samples, so a clip can be found
 * here before it is finished.
 */
#include "engine/audio/ClipLibrary.h"

#include "engine/audio/ClipRecipe.h"
#include "engine/audio/Synthesizer.h"

namespace eng {

std::string ClipLibrary::Load(const std::filesystem::path& recipeFolder) {
    RecipeParse parsed = LoadClipRecipes(recipeFolder);
    // Clips are independent of each other, so they are made side by side.
    for (ClipRecipe& recipe : parsed.recipes) Add(SynthesizeClipInBackground(std::move(recipe)));
    return parsed.error;
}

void ClipLibrary::WaitAll() const {
    for (const auto& [name, clip] : clips) clip->Wait();
}

void ClipLibrary::Add(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
    // Copied out before the next line moves the clip away; a clip already stored under this name
    // is replaced.
    std::string name = clip->Name();
    clips[std::move(name)] = std::move(clip);
}

std::shared_ptr<const AudioClip> ClipLibrary::Find(std::string_view name) const {
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second;
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> names;
    names.reserve(clips.size());
    for (const auto& [name, clip] : clips) names.push_back(name);
    return names;
}

}  // namespace eng
