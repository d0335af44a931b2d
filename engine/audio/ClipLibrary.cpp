#include "engine/audio/ClipLibrary.h"

#include <future>

#include "engine/audio/ClipRecipe.h"
#include "engine/audio/Synthesizer.h"

namespace eng {

std::string ClipLibrary::Load(const std::filesystem::path& recipeFile) {
    RecipeParse parsed = LoadClipRecipes(recipeFile);
    if (!parsed.Ok()) return parsed.error;
    // Clips are independent of each other, so they are made side by side.
    std::vector<std::future<AudioClip>> made;
    for (const ClipRecipe& recipe : parsed.recipes)
        made.push_back(std::async(std::launch::async, [&recipe] { return SynthesizeClip(recipe); }));
    for (std::future<AudioClip>& clip : made) Add(std::make_shared<const AudioClip>(clip.get()));
    return "";
}

void ClipLibrary::Add(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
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
